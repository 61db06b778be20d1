// The follow list: rows made from the row model, kept as items of the list's scroll mesh, filled from
// a window of the shared users vector.
// Threads: the frame thread only.

#include "kren/home_v2/FollowList.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/Level.h"
#include "engine/level/LevelCluster.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/home/IHomeUi.h"
#include "kren/home_v2/HomeIds.h"
#include "kren/text/Markup.h"
#include "kren/text/TextMeshObject.h"
#include "kren/ui/UiLevel.h"

#include <algorithm>
#include <cmath>

namespace kren::home_v2 {

namespace {

// The level's own cluster node of that id: nested levels (the home level holds the follow pages, whose
// lists have the same id) are not searched.
std::shared_ptr<zek::cluster::ClusterObject> findOwnObject(zek::level::LevelNode& node, uint32_t id)
{
    if (auto* cluster = dynamic_cast<zek::level::LevelCluster*>(&node); cluster && node.nodeId() == id) {
        return cluster->object();
    }
    for (uint32_t i = 0; i < node.childCount(); ++i) {
        const auto child = std::dynamic_pointer_cast<zek::level::LevelNode>(node.getChild(i));
        // Only children are tested for being a level, so the search can itself start at one.
        if (!child || std::dynamic_pointer_cast<zek::level::Level>(child)) {
            continue;
        }
        if (auto found = findOwnObject(*child, id)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

FollowList::FollowList(home::IHomeUi* owner, std::shared_ptr<ui::UiLevel> level, bool clicksNeedIdle,
    std::pair<float, float> anchor, int32_t firstIndex, int32_t pageSize)
    : m_owner(owner)
    , m_level(std::move(level))
    , m_anchor(anchor)
    , m_firstIndex(firstIndex)
    , m_pageSize(std::max(pageSize, 0))
    , m_flags(clicksNeedIdle ? needsIdleFlag : 0)
{
    if (const auto held = m_level.lock()) {
        // The list object and its scroll mesh are looked up only here, so the level must already
        // have its objects. If either is missing, m_scroll stays null and refresh does nothing.
        m_listObject = findOwnObject(*held, listNode);
    }
    if (m_listObject) {
        m_scroll = std::dynamic_pointer_cast<cluster::ScrollMeshObject>(
            m_listObject->findMeshObject(scrollMesh, 0));
    }
}

FollowList::~FollowList() = default;

void FollowList::setUsers(std::shared_ptr<Users> users)
{
    // The vector is shared, not copied. A later change to its entries shows only after another
    // refresh.
    m_users = std::move(users);
    refresh();
}

void FollowList::setFirstIndex(int32_t index)
{
    m_firstIndex = index;
    refresh();
}

float FollowList::viewHeight() const
{
    return m_scroll ? m_scroll->getViewSize().y : 0.0f;
}

void FollowList::refresh()
{
    const auto level = m_level.lock();
    if (!m_scroll || !level) {
        return;
    }
    const int32_t total = m_users ? static_cast<int32_t>(std::min<size_t>(m_users->size(), INT32_MAX)) : 0;
    // Entries from the first index to the end; an index that is negative or past the end leaves
    // none. With 25 users and a page of 10, index 10 leaves 15, so 10 rows show and moreFollowFlag
    // is set; index 20 leaves 5, so 5 rows show and the flag is cleared.
    const int32_t after = m_firstIndex >= 0 && m_firstIndex < total ? total - m_firstIndex : 0;
    const int32_t count = std::min(after, m_pageSize);
    m_flags = after > m_pageSize ? (m_flags | moreFollowFlag) : (m_flags & ~moreFollowFlag);

    // Rows are added and removed at the end only, so the remaining ones keep their objects and are
    // just refilled below.
    while (static_cast<int32_t>(m_rows.size()) > count) {
        m_scroll->removeItem(m_rows.back().object);
        m_rows.pop_back();
    }
    const auto manager = level->getClusterManager();
    while (static_cast<int32_t>(m_rows.size()) < count) {
        auto object = manager ? manager->createObject(rowModel) : nullptr;
        if (!object) {
            // Without a manager or a new object the count can't be reached, so the loop must stop
            // here. The steps below go by the rows really made.
            break;
        }
        m_scroll->addItem(object);
        // The scroll mesh draws it, not the manager.
        object->detach();
        m_rows.push_back({ std::move(object), nullptr });
    }
    const float height = viewHeight();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        // A row exists only when count was above zero, which needs a users vector, and there are
        // never more rows than entries left in the window. So neither the pointer nor the index
        // needs a check here.
        row.user = (*m_users)[static_cast<size_t>(m_firstIndex) + i];
        fillRow(row);
        // Rows are put straight on their slots here, without a glide. Row 0 sits at the view
        // height and each next one 48 lower.
        row.object->locator().setPosition({ rowX, height - rowHeight * static_cast<float>(i), 0.0f });
    }
    // The scroll range reaches down by the height of the rows that don't fit. A view of 384 with
    // ten rows gives 384 - 480 = -96; with eight rows or fewer it is 0 and the list doesn't
    // scroll.
    m_scroll->scrollMin = { 0.0f, std::min(0.0f, height - rowHeight * static_cast<float>(m_rows.size())) };
}

void FollowList::fillRow(Row& row)
{
    zek::cluster::ClusterObject& object = *row.object;
    // A row object is used again for other users and for empty slots, so both branches set the
    // visibility of the meshes the other one changed.
    if (row.user) {
        object.setHidden(frameMesh, false);
        object.setHidden(userOnlineMesh, true);
        object.setHidden(userNameMesh, false);
        object.setHidden(userCommentMesh, false);
        object.setHidden(emptySlotMesh, true);
        m_owner->fillUserCell(row.object, row.user);
        cluster::setPlayerLevelIconOfUser(&object, levelIconMesh, row.user.get(), false);
        // The comment is free text, so it is escaped to show characters such as < as they are
        // instead of as markup.
        if (const auto comment = object.setText(text::htmlEscape(row.user->getComment()), userCommentMesh)) {
            if (const auto mesh = std::dynamic_pointer_cast<text::TextMeshObject>(comment)) {
                mesh->setMarquee(true);
            }
        }
        return;
    }
    for (const uint32_t mesh : { frameMesh, userOnlineMesh, userNameMesh, levelIconMesh, userCommentMesh,
             userOfferedMesh, userFollowedMesh, userUnusedMarkMesh }) {
        object.setHidden(mesh, true);
    }
    object.setHidden(emptySlotMesh, false);
    object.setText("", userCommentMesh);
}

void FollowList::animateRows()
{
    const float height = viewHeight();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto& locator = m_rows[i].object->locator();
        const glm::vec3 slot { rowX, height - rowHeight * static_cast<float>(i), 0.0f };
        const glm::vec3 at = locator.getPosition();
        // The step is a share of the remaining way per frame, whatever the frame's length: a gap
        // of 48 shrinks to 33.6, then to 23.52. A row already on its slot stays there.
        locator.setPosition(at + (slot - at) * glide);
    }
}

void FollowList::onEvent(const std::shared_ptr<zek::event::Event>& event)
{
    const auto level = m_level.lock();
    // Events count only while both the home UI and this list's own level are open, so the list of
    // a closed follow page ignores clicks.
    if (!event || !m_owner->isOpenBitSet() || !level || !level->isOpenBitSet()) {
        return;
    }
    if (const auto online = std::dynamic_pointer_cast<event::OnlineUserEvent>(event)) {
        onOnlineUsers(*online);
    } else if (const auto generic = std::dynamic_pointer_cast<event::Event>(event)) {
        if (generic->kind == event::Event::click) {
            onClick(*generic);
        }
    }
}

void FollowList::onOnlineUsers(const event::OnlineUserEvent& online)
{
    for (const Row& row : m_rows) {
        if (row.user
            && (online.online.count(row.user->pid) != 0 || online.offline.count(row.user->pid) != 0)) {
            // The two id sets only choose which rows to update. The mark itself comes from the
            // user record, which must already hold the new status when the event arrives.
            m_owner->setOnlineMark(row.object, row.user->hasStatus(client::UserInfo::kOnline));
        }
    }
}

int32_t FollowList::rowAt(float pointY) const
{
    const float offset = m_scroll ? m_scroll->scrollPosition().y : 0.0f;
    // Distance from the top of the list down to the point, in rows. With a view of 384, an anchor
    // of 0.5 and no scroll, a point at y 100 gives (192 - 100) / 48 = 1.9, so row 1. Scrolled to
    // -96 the same point gives 188 / 48 = 3.9, so row 3.
    const float value = (viewHeight() * m_anchor.second - pointY - offset) / rowHeight;
    // Far outside the list counts as no row.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e6f) {
        return -1;
    }
    // The bound above also keeps the conversion defined, since the value is finite and well inside
    // the range of int32_t.
    return static_cast<int32_t>(value);
}

void FollowList::onClick(const event::Event& click)
{
    const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(click.node);
    if (!object) {
        return;
    }
    if ((m_flags & needsIdleFlag) != 0 && !m_owner->isIdle()) {
        return;
    }
    // Lists on different levels share the same node id, so the object itself is compared to tell
    // whether the click was on this list.
    if (object != m_listObject || object->getId() != listNode) {
        return;
    }
    const int32_t row = rowAt(static_cast<float>(click.pressPoint.y));
    // The release must fall on the pressed row, so a drag that ends on another row opens nothing.
    // As the two must be equal, the range check on the pressed row covers both.
    if (row < 0 || row >= static_cast<int32_t>(m_rows.size())
        || rowAt(static_cast<float>(click.releasePoint.y)) != row) {
        return;
    }
    // An empty slot has no user, and a click on it does nothing.
    if (const auto& user = m_rows[static_cast<size_t>(row)].user) {
        m_owner->openProfile(user->pid);
    }
}

} // namespace kren::home_v2
