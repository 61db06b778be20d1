#pragma once
// The list of every achievement the game defines, each row telling whether one player has earned it:
// grade, icon, condition and progress, date, repeat count and reward. Opening asks the web service
// for the player's records; the list fills when they arrive. Records of another player than the one
// the window was last opened for (an answer to an earlier opening among them) are ignored. A row
// earned in a game opens that game's record page when clicked.
//
// Threads: the frame thread; the records cross from the web worker inside the event.

#include "kren/ui/FeatureWindow.h"
#include "kren/ui/WindowLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kren::client {
class Achievement;
class AchievementRecord;
class AchievementRecordSet;
} // namespace kren::client
namespace kren::cluster {
class ScrollMeshObject;
}

namespace kren::ui {

struct AchievementEntry {
    std::shared_ptr<const client::Achievement> master;
    std::shared_ptr<client::AchievementRecord> record; // empty: the player has none
    std::shared_ptr<zek::cluster::ClusterObject> row;
};

class AchievementWindow : public FeatureWindow {
public:
    static constexpr uint32_t headerNode = window::captionNode;
    static constexpr uint32_t achievedCountMesh = 0x65c89a47;
    static constexpr uint32_t rowModel = 0x53ee8d93;
    static constexpr float rowHeight = 79.0f;

    using FeatureWindow::FeatureWindow;
    ~AchievementWindow() override;

    static std::shared_ptr<AchievementWindow> create(const std::shared_ptr<sight::Sight>& scene);

    // Target -1: none.
    void open(uint32_t userId, int32_t target);
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node) override;

    // Rebuilds the rows from the masters in their order, with the records of the set.
    void fillList(const std::vector<std::shared_ptr<const client::Achievement>>& masters,
        const client::AchievementRecordSet& records);

    uint32_t userId() const { return m_userId; }
    int32_t target() const { return m_target; }
    const std::shared_ptr<cluster::ScrollMeshObject>& scrollList() const { return m_list; }
    const std::vector<AchievementEntry>& entries() const { return m_entries; }

protected:
    void releaseContents() override { m_entries.clear(); }

private:
    const AchievementEntry* addRow(const std::shared_ptr<const client::Achievement>& master,
        std::shared_ptr<client::AchievementRecord> record);
    void fillRowTexts(zek::cluster::ClusterObject& row, const client::Achievement& master,
        const client::AchievementRecord* record) const;

    uint32_t m_userId = 0;
    std::shared_ptr<cluster::ScrollMeshObject> m_list;
    std::vector<AchievementEntry> m_entries;
    int32_t m_target = -1;
};

} // namespace kren::ui
