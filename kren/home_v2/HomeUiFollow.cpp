// The home UI's follow steps: the shared users vector the follow lists show, the follow tab with its
// five pages of ten rows, its header (count against maximum and limit, page of pages) and the page
// buttons' visibility.
// Threads: the frame thread only.

#include "kren/home_v2/HomeUi.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/home_v2/FollowList.h"
#include "kren/home_v2/HomeIds.h"
#include "kren/text/Markup.h"

#include <string>

namespace kren::home_v2 {

namespace {

constexpr uint32_t followCaptionText = 0x39b77906;
constexpr uint32_t countNode = 0x57fd1060;
// The count line exists in two meshes; updateFollowHeader shows one and blanks the other, this one
// while the count is below the maximum.
constexpr uint32_t belowMaxMesh = 0x3cce3a5e;
constexpr uint32_t atMaxMesh = 0x459d26c3;
constexpr uint32_t countText = 0x4ea35342;
constexpr uint32_t pageNode = 0x0c55c6e4;
constexpr uint32_t pageText = 0x6ac9d125;

} // namespace

// Built once, on first need. shared_from_this needs this object to be owned by a shared_ptr
// already, so this cannot run from the constructor.
void HomeUi::makeHomeFollowList()
{
    if (!m_homeFollowList) {
        m_homeFollowList
            = std::make_shared<FollowList>(this, std::static_pointer_cast<ui::UiLevel>(shared_from_this()),
                true, std::pair { 0.0f, 0.0f }, 0, homeFollowRows);
    }
}

// Passes the old vector to the client and puts the result in its place, then hands it to the home
// list. The page lists are not given the new vector here; they get theirs in showFollowTab.
// Without a client the old users stay.
void HomeUi::rebuildFollowUsers()
{
    const auto client = getClient();
    if (!client) {
        return;
    }
    m_followUsers = client->buildFollowUserList(m_followUsers);
    makeHomeFollowList();
    m_homeFollowList->setUsers(m_followUsers);
}

// With the tab closed the users are rebuilt. With it open the shared vector is left as it is, and
// the open pages are just set to their first index again.
void HomeUi::refreshFollowPages()
{
    if (!isFollowTabOpen()) {
        rebuildFollowUsers();
        return;
    }
    for (size_t page = 0; page < followPageCount; ++page) {
        if (m_followPages[page] && m_followPages[page]->isOpenBitSet() && m_pageFollowLists[page]) {
            // Each level starts followPageRows after the one before: with ten rows, level 3 starts
            // 30 users after the start of the current page.
            m_pageFollowLists[page]->setFirstIndex(
                m_followPageIndex * usersPerFollowPage + followPageRows * static_cast<int32_t>(page));
        }
    }
}

// Opens the tab and any of its page levels not yet open. The captions and the return to page 0
// belong to the opening; a call while the tab is open keeps m_followPageIndex.
void HomeUi::showFollowTab()
{
    const auto& tab = m_tabLevels[followTab];
    if (!tab) {
        return;
    }
    if (!tab->isOpenBitSet()) {
        openLevel(tab);
        if (const auto title = tab->findObject(followBackButton)) {
            title->setText(getText(tabBackButton), 0);
        }
        if (const auto caption = tab->findObject(tabCaptionNode)) {
            caption->setText(getText(followCaptionText), 0);
        }
        // Must come before the first index is worked out below, or the lists would start at the
        // page left over from the last visit.
        m_followPageIndex = 0;
    }
    int32_t first = m_followPageIndex * usersPerFollowPage;
    for (size_t page = 0; page < followPageCount; ++page) {
        const auto& level = m_followPages[page];
        if (!level || level->isOpenBitSet()) {
            continue;
        }
        openLevel(level);
        // The list object is kept once made, so a later opening reuses it and just gives it the
        // current users.
        if (!m_pageFollowLists[page]) {
            m_pageFollowLists[page] = std::make_shared<FollowList>(
                this, level, false, std::pair { 0.0f, 0.0f }, first, followPageRows);
        }
        m_pageFollowLists[page]->setUsers(m_followUsers);
        first += followPageRows;
    }
    // Comes after the tab is opened, because updateFollowHeader returns at once unless the tab's
    // open bit is set.
    updateFollowHeader();
}

void HomeUi::updateFollowHeader()
{
    const auto& tab = m_tabLevels[followTab];
    if (!tab || !tab->isOpenBitSet()) {
        return;
    }
    const auto client = getClient();
    const auto own = getOwnUser();
    const int32_t count = client ? client->countFollowAndOfferIds() : 0;
    const int32_t max = own ? own->followMax.load() : 0;
    const int32_t limit = own ? own->followLimit.load() : 0;
    if (const auto node = tab->findObject(countNode)) {
        // Reaching the maximum already counts as full: 49 of 50 uses belowMaxMesh, 50 of 50 uses
        // atMaxMesh. Without a client and own user both numbers are 0, which also counts as full.
        const bool full = count >= max;
        node->setVisible(belowMaxMesh, !full);
        node->setVisible(atMaxMesh, full);
        const std::string text = text::formatPlaceholders(
            getText(countText), { std::to_string(count), std::to_string(max), std::to_string(limit) });
        node->setText(full ? "" : text, belowMaxMesh);
        node->setText(full ? text : "", atMaxMesh);
    }
    // Page numbers are zero-based here and one-based on screen: index 0 with last 2 fills in 1 and
    // 3.
    const int32_t last = lastFollowPage();
    if (const auto node = tab->findObject(pageNode)) {
        node->setText(text::formatPlaceholders(getText(pageText),
                          { std::to_string(m_followPageIndex + 1), std::to_string(last + 1) }),
            0);
    }
    // On a single page, index and last are both 0, so neither button shows.
    if (const auto next = tab->findObject(nextFollowPageButton)) {
        next->setVisible(m_followPageIndex != last);
    }
    if (const auto previous = tab->findObject(previousFollowPageButton)) {
        previous->setVisible(m_followPageIndex > 0);
    }
}

// Lists not made yet are skipped; those already made get the event whether or not their level is
// open.
void HomeUi::forwardToFollowLists(const std::shared_ptr<zek::event::Event>& event)
{
    if (m_homeFollowList) {
        m_homeFollowList->onEvent(event);
    }
    for (const auto& list : m_pageFollowLists) {
        if (list) {
            list->onEvent(event);
        }
    }
}

void HomeUi::animateFollowRows(const Time& /*frame*/)
{
    // The glide is a fixed part of the way per frame, whatever the frame time.
    if (m_homeFollowList) {
        m_homeFollowList->animateRows();
    }
    for (const auto& list : m_pageFollowLists) {
        if (list) {
            list->animateRows();
        }
    }
}

} // namespace kren::home_v2
