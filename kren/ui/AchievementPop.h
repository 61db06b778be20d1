#pragma once
// The achievement pop-up: while enabled (between a battle or home scene's entry and the next logout
// or error) it shows the newest achievement record not yet marked, one at a time, and marks it (and
// tells the web service its marker) once the pop node reaches its display clip. The pop node's clips
// chain in the level data: opening, display, closing, end; at the end the record is forgotten and the
// level suppressed, and the next record may follow.
//
// Threads: the frame thread.

#include "kren/ui/OverlayBase.h"

#include <cstdint>
#include <memory>

namespace zek::cluster {
class ClusterObject;
}
namespace kren::client {
struct AchievementRecord;
}

namespace kren::ui {

class AchievementPop : public OverlayBase {
public:
    using UiLevel = OverlayLevel<AchievementPop>;

    static constexpr uint32_t enabledBit = 1u << 0;

    explicit AchievementPop(const std::shared_ptr<framework::Context>& context);

    void onLevelLoaded() override;
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // Fills the pop node with the newest unmarked record and opens it; nothing when there is none.
    void showNext();
    // The context's enable.
    void hold() override { m_flags |= enabledBit; }
    // The context's release: disabled; a record on screen (opening or shown) closes.
    void release() override;

    bool isEnabled() const { return (m_flags & enabledBit) != 0; }
    const std::shared_ptr<client::AchievementRecord>& currentRecord() const { return m_record; }
    const std::shared_ptr<zek::cluster::ClusterObject>& popNode() const { return m_pop; }

protected:
    std::shared_ptr<zek::level::Level> makeLevel() override;

private:
    uint32_t m_flags = 0;
    std::shared_ptr<client::AchievementRecord> m_record;
    std::shared_ptr<zek::cluster::ClusterObject> m_pop;
};

} // namespace kren::ui
