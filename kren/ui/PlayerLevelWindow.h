#pragma once
// The own player's level: a header with the current and the next level's icons and what is still
// needed to advance (never shown below 0), and a table of every level of the master, highest first,
// each row telling what the level requires (from the level below it), whether it is reached and the
// reward still to come. It only reads the client's state; each opening reads it afresh.
//
// Threads: the frame thread.

#include "kren/ui/FeatureWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kren::client {
class PlayerLevel;
class PlayerLevelList;
class UserInfo;
} // namespace kren::client
namespace kren::cluster {
class ScrollMeshObject;
}

namespace kren::ui {

class PlayerLevelWindow : public FeatureWindow {
public:
    static constexpr uint32_t headerNode = 0x5a9d869e;
    static constexpr uint32_t rowModel = 0x6ea14f24;
    static constexpr float rowHeight = 40.0f;

    struct Entry {
        std::shared_ptr<const client::PlayerLevel> level;
        bool reached = false;
        std::shared_ptr<zek::cluster::ClusterObject> row;
    };

    using FeatureWindow::FeatureWindow;
    ~PlayerLevelWindow() override;

    static std::shared_ptr<PlayerLevelWindow> create(const std::shared_ptr<sight::Sight>& scene);

    // The window always shows the own player; the id is kept only.
    void open(int32_t playerId);
    // Header and table from the client's own user record and level master.
    void refresh();
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node) override;

    static bool byLevelDescending(const std::shared_ptr<const client::PlayerLevel>& a,
        const std::shared_ptr<const client::PlayerLevel>& b);

    int32_t playerId() const { return m_playerId; }
    const std::shared_ptr<client::UserInfo>& user() const { return m_user; }
    const std::shared_ptr<cluster::ScrollMeshObject>& scrollList() const { return m_list; }
    const std::vector<Entry>& entries() const { return m_entries; }

protected:
    void releaseContents() override { m_entries.clear(); }

private:
    void fillHeader(int32_t level, int32_t next);
    void fillList(const client::PlayerLevelList& levels, int32_t level, int32_t next, int32_t max);
    void addRow(const std::shared_ptr<const client::PlayerLevel>& row,
        const std::shared_ptr<const client::PlayerLevel>& below, int32_t ownOffset, int32_t maxOffset);
    std::string requirementText(const client::PlayerLevel* below) const;

    int32_t m_playerId = 0;
    std::shared_ptr<client::UserInfo> m_user;
    std::shared_ptr<cluster::ScrollMeshObject> m_list;
    std::vector<Entry> m_entries;
};

} // namespace kren::ui
