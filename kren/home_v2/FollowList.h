#pragma once
// One list of followed and offering players: the eight rows on the home screen or the ten rows of one
// follow page. Every list shows a window (first index, page size) of the users vector the home UI
// shares between them; empty entries show as empty slots. Rows glide to their slots every frame; a
// click on a row (press and release on the same row) opens that player's profile.
//
// A list needs its level's list node and the scroll mesh inside it; without them it shows nothing.
//
// Threads: the frame thread only.

#include "engine/util/Duration.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zek::cluster {
class ClusterObject;
}
namespace zek::event {
class Event;
}
namespace kren::client {
class UserInfo;
}
namespace kren::cluster {
class ScrollMeshObject;
}
namespace kren::event {
class Event;
class OnlineUserEvent;
} // namespace kren::event
namespace kren::home {
class IHomeUi;
}
namespace kren::ui {
class UiLevel;
}

namespace kren::home_v2 {

class FollowList {
public:
    using Users = std::vector<std::shared_ptr<client::UserInfo>>;

    static constexpr uint32_t listNode = 0x18154b68;
    static constexpr uint32_t scrollMesh = 0x3c6e41c0;
    static constexpr uint32_t rowModel = 0x43c6966e;
    static constexpr uint32_t frameMesh = 0x58eb8ea5;
    static constexpr uint32_t emptySlotMesh = 0x4fb844d5;
    static constexpr float rowHeight = 48.0f;
    static constexpr float rowX = 8.0f;
    // Each frame a row covers this part of the way left to its slot.
    static constexpr float glide = 0.3f;

    static constexpr uint8_t needsIdleFlag = 0x01;
    static constexpr uint8_t moreFollowFlag = 0x02;

    struct Row {
        std::shared_ptr<zek::cluster::ClusterObject> object;
        std::shared_ptr<client::UserInfo> user;
    };

    FollowList(home::IHomeUi* owner, std::shared_ptr<ui::UiLevel> level, bool clicksNeedIdle,
        std::pair<float, float> anchor, int32_t firstIndex, int32_t pageSize);
    ~FollowList();
    FollowList(const FollowList&) = delete;
    FollowList& operator=(const FollowList&) = delete;

    void setUsers(std::shared_ptr<Users> users);
    void setFirstIndex(int32_t index);
    void refresh();
    void fillRow(Row& row);
    void animateRows();
    void onEvent(const std::shared_ptr<zek::event::Event>& event);
    void onOnlineUsers(const event::OnlineUserEvent& online);
    void onClick(const event::Event& click);
    // The row under a point of the list's coordinates; may be negative or past the rows.
    int32_t rowAt(float pointY) const;

    const std::vector<Row>& rows() const { return m_rows; }
    int32_t firstIndex() const { return m_firstIndex; }
    uint8_t flags() const { return m_flags; }
    const std::shared_ptr<Users>& users() const { return m_users; }
    const std::shared_ptr<cluster::ScrollMeshObject>& scroll() const { return m_scroll; }
    const std::shared_ptr<zek::cluster::ClusterObject>& listObject() const { return m_listObject; }
    std::shared_ptr<ui::UiLevel> level() const { return m_level.lock(); }

private:
    float viewHeight() const;

    home::IHomeUi* m_owner;
    // Held weakly: the home list's level is the home UI, which owns the list.
    std::weak_ptr<ui::UiLevel> m_level;
    std::pair<float, float> m_anchor;
    std::shared_ptr<Users> m_users;
    std::shared_ptr<zek::cluster::ClusterObject> m_listObject;
    std::shared_ptr<cluster::ScrollMeshObject> m_scroll;
    std::vector<Row> m_rows;
    int32_t m_firstIndex = 0;
    int32_t m_pageSize = 0;
    uint8_t m_flags = 0;
};

} // namespace kren::home_v2
