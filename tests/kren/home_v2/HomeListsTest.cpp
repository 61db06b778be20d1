// The follow lists and the ranking panels of the home screen on the pack's own levels, through the
// home scene as the context makes it with the real client: the shared follow users (sorting, empty
// slots, a huge follow maximum), the home list and the follow tab's pages, the ranking rows, their end
// of list, values and comments, online marks, and the escaping of server texts.

#include "HomeFixture.h"

#include "engine/level/LevelCluster.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/RankingStore.h"
#include "kren/client/records/Tournament.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/event/RankingEvent.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/home_v2/FollowList.h"
#include "kren/ui/Profile.h"
#include "kren/ui/UiManager.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <glm/vec4.hpp>

#include <algorithm>
#include <optional>

namespace {

using kren::client::UserInfo;
using kren::home_v2::FollowList;
using kren::home_v2::HomeUi;
using kren::home_v2::rankingRowIds;

// The player's own id. The users the tests store have other ids, so none of them replaces the own
// record.
constexpr uint32_t ownId = 10;
constexpr uint32_t nameMesh = 0x467c0ec2;
constexpr uint32_t onlineMesh = 0x4f4bc1a9;
constexpr uint32_t followedMesh = 0x394d3b33;
constexpr uint32_t valueMesh = 0x10da8a35;
constexpr uint32_t commentMesh = 0x409e1bf1;
constexpr uint32_t followTabButton = 0x5ea7a69e;
constexpr uint32_t areaRankingsButton = 0x1a9ad758;
constexpr uint32_t endOfList4 = 0x6f0a8c20;
constexpr uint32_t previousPageNode = 0x4a72578d;
constexpr uint32_t nextPageNode = 0x72bfcfe4;

std::string textOf(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto text = object.findTextMeshObject(mesh);
    return text ? text->text() : "<no mesh>";
}

// A missing mesh counts as hidden, so an EXPECT_FALSE on this also proves that the mesh is there.
// It reads the hiding bit alone.
bool isHidden(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto found = object.findMeshObject(mesh, 0);
    return !found || (found->flags() & 2) != 0;
}

// Returns what the client holds under the id after storing, not the local object. An empty name
// turns into "u" plus the id, such as "u21", which the name checks use.
std::shared_ptr<UserInfo> storeUser(krentest::HomeScreen& h, uint32_t id, const std::string& type,
    uint32_t status, const std::string& name = "", const std::string& comment = "")
{
    auto user = std::make_shared<UserInfo>(id);
    user->type = type;
    user->name = name.empty() ? "u" + std::to_string(id) : name;
    user->comment = comment;
    user->status = status;
    h.client->storeUserInfo(user, { 1, 0, 0 });
    return h.client->findUserInfo(id);
}

// followMax sets how many slots the follow list has, filled or empty. The web service's player id
// has to match the record, so it is set first and getOwnUser can find the record afterwards.
std::shared_ptr<UserInfo> storeOwn(krentest::HomeScreen& h, int32_t followMax)
{
    h.context->web->playerId = ownId;
    auto own = std::make_shared<UserInfo>(ownId);
    own->type = "user";
    own->followMax = followMax;
    own->followLimit = followMax + 10;
    own->status = UserInfo::kSelf;
    h.client->storeUserInfo(own, { 1, 0, 0 });
    return h.client->getOwnUser();
}

// Clicks the tab button and lets its deferred action run.
void openTab(krentest::HomeScreen& h, uint32_t button)
{
    // The three frames are needed because the click only queues the opening; checking the tab
    // straight after the click would be too early.
    h.click(h.object(button));
    h.frames(3);
}

// An empty slot is a row with a null user, so rows().size() counts slots and this counts people.
size_t usersShown(const FollowList& list)
{
    size_t count = 0;
    for (const auto& row : list.rows()) {
        count += row.user ? 1 : 0;
    }
    return count;
}

// Sends 20 slots with three known users through both views: the home list, which stops at eight
// rows, and the follow tab with ten rows to a page list.
TEST(HomeListsTest, TwentySlotsWithThreeKnownUsersFillTheHomeListAndTheFirstTwoFollowPages)
{
    krentest::HomeScreen h;
    h.show();
    storeOwn(h, 20);
    for (const uint32_t id : { 21u, 22u, 23u }) {
        storeUser(h, id, "user", UserInfo::kFollowed);
    }
    // Id 24 is followed but its record is not known yet: left out.
    h.client->setFollowList({ 21, 22, 23, 24 });
    // An online event with two empty sets changes nobody's state but makes the home screen rebuild
    // its follow lists. The tests below use it as their trigger after storing users.
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    ASSERT_TRUE(h.home().homeFollowList());
    // The shared list counts slots and not people: three users and 17 empty ones.
    EXPECT_EQ(h.home().followUserCount(), 20u);
    const auto& home = *h.home().homeFollowList();
    // Eight rows for 20 slots: three users and five empty slots, with the flag set because more
    // slots exist than the list shows.
    EXPECT_EQ(home.rows().size(), 8u);
    EXPECT_EQ(usersShown(home), 3u);
    EXPECT_EQ(home.flags() & FollowList::moreFollowFlag, FollowList::moreFollowFlag);
    EXPECT_EQ(textOf(*home.rows()[0].object, nameMesh), "u21");
    EXPECT_TRUE(isHidden(*home.rows()[3].object, nameMesh)) << "an empty slot hides the name";
    EXPECT_FALSE(isHidden(*home.rows()[3].object, FollowList::emptySlotMesh));

    openTab(h, followTabButton);
    // Pairs of rows and users for the five page lists. Twenty slots at ten a list fill the first
    // two, all three users stand in the first, and the other three lists exist but are empty.
    const std::array<std::pair<size_t, size_t>, 5> expected
        = { { { 10, 3 }, { 10, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } };
    for (size_t page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(h.home().pageFollowList(page));
        EXPECT_EQ(h.home().pageFollowList(page)->rows().size(), expected[page].first);
        EXPECT_EQ(usersShown(*h.home().pageFollowList(page)), expected[page].second);
    }
    // One page of pages: neither page button.
    const auto& tab = h.home().tabLevel(HomeUi::followTab);
    // The five lists together hold 50 slots, so 20 slots leave nothing to page to in either
    // direction.
    EXPECT_FALSE(tab->findObject(previousPageNode)->isVisible());
    EXPECT_FALSE(tab->findObject(nextPageNode)->isVisible());
}

// Online goes before offline, and among those online a member goes after the others. From 31, 32,
// 33, 34 that gives 34, then the online members 31 and 33 in their given order, then 32, who is
// offline.
TEST(HomeListsTest, OnlineFollowedUsersComeFirstAndMembersLastKeepingTheirOrderAcrossRebuilds)
{
    krentest::HomeScreen h;
    h.show();
    storeOwn(h, 6);
    storeUser(h, 31, "member", UserInfo::kFollowed | UserInfo::kOnline);
    storeUser(h, 32, "user", UserInfo::kFollowed);
    storeUser(h, 33, "member", UserInfo::kFollowed | UserInfo::kOnline);
    storeUser(h, 34, "user", UserInfo::kFollowed | UserInfo::kOnline);
    h.client->setFollowList({ 31, 32, 33, 34 });
    const auto order = [&h] {
        std::vector<uint32_t> ids;
        for (const auto& user : *h.home().followUsers()) {
            // Empty slots hold a null user and are written as 0. With a maximum of 6 and four
            // users, the expected order ends in two zeros.
            ids.push_back(user ? user->pid : 0);
        }
        return ids;
    };
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    const std::vector<uint32_t> first { 34, 31, 33, 32, 0, 0 };
    EXPECT_EQ(order(), first);
    // A second rebuild sorts a list that is already sorted. Members 31 and 33 tie, so a sort that
    // did not keep ties in place could swap them here.
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    EXPECT_EQ(order(), first) << "ties keep their previous order";
}

// A server value near the integer limit must not decide how many slots are allocated; the client's
// list capacity does.
TEST(HomeListsTest, AHugeFollowMaximumFromTheServerIsCapped)
{
    krentest::HomeScreen h;
    h.show();
    // storeOwn adds 10 for the follow limit, so this is the largest maximum that reaches the
    // integer limit without overflowing.
    storeOwn(h, std::numeric_limits<int32_t>::max() - 10);
    storeUser(h, 21, "user", UserInfo::kFollowed);
    h.client->setFollowList({ 21 });
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    EXPECT_EQ(h.home().followUserCount(), static_cast<size_t>(kren::client::Client::kFollowListCapacity));
    EXPECT_EQ(h.home().homeFollowList()->rows().size(), 8u);
}

// Covers both server texts of a row, then the online mark before and after the user comes online.
TEST(HomeListsTest, FollowRowsEscapeNamesAndCommentsAndFollowOnlineEvents)
{
    krentest::HomeScreen h;
    h.show();
    storeOwn(h, 3);
    // The name and the comment hold brackets and an ampersand. The ampersand has to be escaped as
    // well, and just once: "&lt;" must not turn into "&amp;lt;".
    storeUser(h, 21, "user", UserInfo::kFollowed, "a<b>&c", "<br>hi & bye");
    h.client->setFollowList({ 21 });
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    const auto& row = *h.home().homeFollowList()->rows()[0].object;
    EXPECT_EQ(textOf(row, nameMesh), "a&lt;b&gt;&amp;c");
    EXPECT_EQ(textOf(row, commentMesh), "&lt;br&gt;hi &amp; bye");
    EXPECT_TRUE(isHidden(row, onlineMesh));
    EXPECT_FALSE(isHidden(row, followedMesh));
    h.client->findUserInfo(21)->setStatus(UserInfo::kOnline, true);
    h.dispatch(
        std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> { 21 }, std::set<uint32_t> {}));
    // The row is looked up again rather than read through the reference above, because the event
    // may rebuild the list and replace its row objects.
    EXPECT_FALSE(isHidden(*h.home().homeFollowList()->rows()[0].object, onlineMesh));
}

TEST(HomeListsTest, AClickOpensTheProfileOnlyWhenPressAndReleaseHitTheSameRow)
{
    krentest::HomeScreen h;
    h.show();
    storeOwn(h, 8);
    storeUser(h, 21, "user", UserInfo::kFollowed);
    storeUser(h, 22, "user", UserInfo::kFollowed);
    h.client->setFollowList({ 21, 22 });
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    const auto list = h.home().homeFollowList();
    // The click names the list object, not a row, so the list has to work out the row from the
    // press and release points. These are in the list's own coordinates, with y falling from 0 at
    // the top.
    const auto click = [&](int32_t pressY, int32_t releaseY) {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = h.home().homeFollowList()->listObject();
        event->pressPoint = { 10, pressY };
        event->releasePoint = { 10, releaseY };
        h.dispatch(event);
    };
    ASSERT_TRUE(h.home().homeFollowList()->listObject());
    // Heights -60 and -90 differ but lie in the same row, the second. Both users are offline and
    // tie in the sort, so the second row holds 22.
    click(-60, -90); // row 1 on both
    ASSERT_TRUE(h.scene->profileWindow());
    EXPECT_TRUE(h.scene->profileWindow()->isOpenBitSet());
    EXPECT_EQ(h.scene->profileWindow()->userId(), 22u);
}

// Opens the area tab, answers two of its three requests with the same three users, and compares
// how the kinds fill their rows. It then goes on to online marks and to a reply for another area.
TEST(HomeListsTest, ARankingOfThreeFillsThreeRowsShowsTheFourthEndOfListAndFormatsItsKind)
{
    krentest::HomeScreen h;
    h.show();
    openTab(h, areaRankingsButton);
    // Taken once before the loop, because reading empties the log: a call inside the loop would
    // find nothing after the first kind.
    const auto calls = h.webCalls();
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), "getRanking 0 " + std::to_string(kind)), calls.end())
            << kind;
    }
    // The braces set every place to null, so after the loop three places hold users and the rest
    // stay empty.
    kren::client::Ranking::Users users {};
    for (uint32_t i = 0; i < 3; ++i) {
        users[i] = std::make_shared<UserInfo>(100 + i);
        users[i]->name = "p<" + std::to_string(i) + ">";
        users[i]->comment = "c&" + std::to_string(i);
        // The values are 1234567, 2469134 and 3703701, large enough for the number formatting to
        // matter.
        users[i]->setAreaValue(0, 0, tov::Bignum(1234567 * (i + 1)));
        // Only the second user is followed, so the followed mark can be checked both shown, on row
        // 1, and hidden, on row 0.
        users[i]->status = i == 1 ? UserInfo::kFollowed : 0;
    }
    for (const int32_t kind : { 0, 2 }) {
        h.dispatch(std::make_shared<kren::event::RankingEvent>(
            std::make_shared<kren::client::Ranking>(0, kind, users)));
    }
    const auto& moneyPanel = h.home().rankingPanel(0);
    const auto& commentPanel = h.home().rankingPanel(2);
    const auto first = moneyPanel->findObject(rankingRowIds[0]);
    EXPECT_EQ(textOf(*first, nameMesh), "p&lt;0&gt;");
    // Checks for a number before the unit without fixing its format. The next line rules out a row
    // that shows the unit alone.
    EXPECT_EQ(textOf(*first, valueMesh).substr(textOf(*first, valueMesh).size() - 3), "<G>");
    EXPECT_NE(textOf(*first, valueMesh), "<G>");
    EXPECT_FALSE(isHidden(*first, valueMesh));
    EXPECT_TRUE(isHidden(*first, commentMesh));
    EXPECT_FALSE(isHidden(*moneyPanel->findObject(rankingRowIds[1]), followedMesh));
    EXPECT_TRUE(isHidden(*first, followedMesh));
    const auto commentRow = commentPanel->findObject(rankingRowIds[2]);
    EXPECT_EQ(textOf(*commentRow, commentMesh), "c&amp;2");
    // In the comment kind the value text is emptied, whereas the money kind hides the comment
    // mesh.
    EXPECT_EQ(textOf(*commentRow, valueMesh), "");
    EXPECT_EQ(textOf(*moneyPanel->findObject(rankingRowIds[3]), nameMesh), "");
    EXPECT_FALSE(moneyPanel->findObject(endOfList4)->flags() & 2) << "end of list after the third row";
    EXPECT_TRUE(moneyPanel->findObject(0x716e1983)->flags() & 2);
    // Places count from 0, so index 2 is the third user, id 102, and index 3 is the first empty
    // place and gives null.
    EXPECT_EQ(h.home().rankingUser(0, 2)->pid, 102u);
    EXPECT_FALSE(h.home().rankingUser(0, 3));

    // Online marks: an event about nobody ranked changes nothing; one about row 2 shows its mark.
    h.dispatch(
        std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> { 999 }, std::set<uint32_t> {}));
    EXPECT_TRUE(isHidden(*moneyPanel->findObject(rankingRowIds[1]), onlineMesh));
    // Id 101 is the second user, at row index 1. The event alone is enough to show the mark: the
    // test does not touch the record's status.
    h.dispatch(
        std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> { 101 }, std::set<uint32_t> {}));
    EXPECT_FALSE(isHidden(*moneyPanel->findObject(rankingRowIds[1]), onlineMesh));

    // Another area's ranking is ignored.
    h.dispatch(std::make_shared<kren::event::RankingEvent>(
        std::make_shared<kren::client::Ranking>(5, 0, kren::client::Ranking::Users {})));
    // The reply for area 5 carried no users. Had it been taken, it would have emptied the panel,
    // so finding 102 still in place shows that it was dropped.
    EXPECT_EQ(h.home().rankingUser(0, 2)->pid, 102u);
}

// Five lists of ten make one page of 50. With 101 users the last page is 2 and holds a single
// user; with 100 the last page is 1, and no empty third page may follow it.
TEST(HomeListsTest, TheFollowTabPagesFiftyUsersAtATimeAndHidesThePageButtonsAtTheEnds)
{
    struct Case {
        int32_t users;
        int32_t lastPage;
    };
    for (const Case c : { Case { 101, 2 }, Case { 100, 1 } }) {
        SCOPED_TRACE(c.users);
        krentest::HomeScreen h;
        h.show();
        // The maximum equals the number of users, so there are no empty slots and the page count
        // depends on the users alone.
        storeOwn(h, c.users);
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < c.users; ++i) {
            const uint32_t id = 1000 + static_cast<uint32_t>(i);
            storeUser(h, id, "user", UserInfo::kFollowed);
            ids.push_back(id);
        }
        h.client->setFollowList(ids);
        h.dispatch(
            std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
        openTab(h, followTabButton);
        const auto& tab = h.home().tabLevel(HomeUi::followTab);
        const auto next = tab->findObject(nextPageNode);
        const auto previous = tab->findObject(previousPageNode);
        EXPECT_TRUE(next->isVisible());
        EXPECT_FALSE(previous->isVisible());
        // Clicks once more than there are pages. The click goes straight to the node, so it
        // arrives even though the button is hidden by then, and the page has to stay at the last
        // one.
        for (int32_t page = 1; page <= c.lastPage + 1; ++page) {
            h.click(next);
            h.frames(3);
            const int32_t at = std::min(page, c.lastPage);
            EXPECT_EQ(h.home().followPageIndex(), at) << page;
            // The first list starts at the page times 50 and the fifth 40 later: on page 2 they
            // start at 100 and 140, the second of which lies beyond all 101 users.
            EXPECT_EQ(h.home().pageFollowList(0)->firstIndex(), at * 50);
            EXPECT_EQ(h.home().pageFollowList(4)->firstIndex(), at * 50 + 40);
        }
        EXPECT_FALSE(next->isVisible());
        EXPECT_TRUE(previous->isVisible());
        // For 101 users, 101 - 100 leaves one on the last page. For 100 users, 50 remain and the
        // first list takes its ten.
        EXPECT_EQ(usersShown(*h.home().pageFollowList(0)),
            static_cast<size_t>(std::min(10, c.users - c.lastPage * 50)));
        // Closing the tab drops the page lists; reopening starts at page 0.
        h.click(tab->findObject(0x0210d235));
        h.frames(3);
        // The lists are gone after the closing, so a caller has to check for null before using
        // one.
        EXPECT_FALSE(h.home().pageFollowList(0));
        openTab(h, followTabButton);
        EXPECT_EQ(h.home().followPageIndex(), 0);
        EXPECT_EQ(h.home().pageFollowList(1)->firstIndex(), 10);
    }
}

// The same kind of click is sent to two lists while the home screen is busy. The one on the home
// list must be dropped and the one on the page list must open the profile.
TEST(HomeListsTest, AHomeListClickNeedsAnIdleHomeButAFollowPageClickDoesNot)
{
    krentest::HomeScreen h;
    h.show();
    storeOwn(h, 8);
    storeUser(h, 21, "user", UserInfo::kFollowed);
    h.client->setFollowList({ 21 });
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    openTab(h, followTabButton);
    h.home().setOpenTournament(
        std::make_shared<kren::client::Tournament>(kren::client::Tournament::Fields {}));
    // Secures the premise: with an idle home screen the first click would open the profile, and
    // the test would say nothing about the difference.
    ASSERT_FALSE(h.home().isIdle());
    const auto click = [&](const std::shared_ptr<zek::cluster::ClusterObject>& list) {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = list;
        event->pressPoint = { 10, -10 };
        event->releasePoint = { 10, -20 };
        h.dispatch(event);
    };
    click(h.home().homeFollowList()->listObject());
    // The profile window may not have been created at all, so a missing window and a closed one
    // both pass.
    EXPECT_FALSE(h.scene->profileWindow() && h.scene->profileWindow()->isOpenBitSet());
    click(h.home().pageFollowList(0)->listObject());
    ASSERT_TRUE(h.scene->profileWindow());
    EXPECT_EQ(h.scene->profileWindow()->userId(), 21u);
}

} // namespace

TEST(HomeListsTest, TheFollowPagesStandSideBySideAndTheAreaRankingsThreePanelsApart)
{
    // Finds a node's world matrix inside a level, or nothing if the level or the node is missing,
    // so that the callers can stop with the page or panel number.
    const auto placed = [](const std::shared_ptr<kren::ui::UiLevel>& level, uint32_t node) {
        const auto cluster = level ? level->findLevelCluster(node) : nullptr;
        return cluster ? std::optional<glm::mat4>(cluster->worldMatrix()) : std::nullopt;
    };
    krentest::HomeScreen h;
    h.show();
    openTab(h, followTabButton);
    std::vector<glm::mat4> pages;
    for (size_t page = 0; page < kren::home_v2::HomeUi::followPageCount; ++page) {
        const auto matrix = placed(h.home().followPage(page), 0x18154b68);
        ASSERT_TRUE(matrix) << page;
        pages.push_back(*matrix);
    }
    for (size_t page = 1; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        // 210 apart, each at seven tenths of its size: a 300-wide list is 210 wide, so they touch.
        EXPECT_NEAR(pages[page][3].x - pages[page - 1][3].x, 210.0f, 0.01f);
        EXPECT_NEAR(pages[page][3].y, pages[0][3].y, 0.01f);
        // The matrix is stored by columns: column 3 holds the position, and the length of column 0
        // is the scale along x.
        EXPECT_NEAR(glm::length(glm::vec3(pages[page][0])), 0.7f, 0.001f);
    }
    // The middle page is where an unplaced page stands, scaled about the screen's centre.
    EXPECT_NEAR(pages[2][3].x, 640.0f - 0.7f * 150.0f, 0.01f);

    // Opened in the same screen as the follow tab before it. The panels' distances are measured
    // between their first rows, which stand at the same place within each panel.
    openTab(h, areaRankingsButton);
    std::vector<float> columns;
    for (size_t panel = 0; panel < 3; ++panel) {
        const auto matrix = placed(h.home().rankingPanel(panel), rankingRowIds[0]);
        ASSERT_TRUE(matrix) << panel;
        columns.push_back((*matrix)[3].x);
    }
    EXPECT_NEAR(columns[1] - columns[0], 300.0f, 0.01f);
    EXPECT_NEAR(columns[2] - columns[1], 300.0f, 0.01f);
}

namespace {

// A click at the middle of the object, on whatever the scene's UI manager finds there (the top-most
// touchable object), then the frames of its deferred action. Returns what was hit.
std::shared_ptr<zek::cluster::ClusterObject> tapOn(
    krentest::HomeScreen& h, const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    // No object, no click: the null result makes the caller's check fail rather than crash here.
    if (!object) {
        return nullptr;
    }
    // Multiplying the origin by the object's matrix gives its position, and x and y of that are
    // used as the touch point.
    const glm::vec4 at = object->locator().getMatrix() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    auto hit = h.scene->getUiManager()->hitTest({ at.x, at.y });
    // The click goes to what was hit, even if that is not the object asked for, as a finger's
    // would. Callers compare the result with the object to learn whether something lies on top of
    // it.
    if (hit) {
        h.click(hit);
    }
    h.frames(3);
    return hit;
}

// One home button with the tab it opens, so that the test below can combine tabs into pairs.
struct TabButton {
    const char* name;
    uint32_t button;
    size_t tab;
    int32_t kind; // a ranking kind the tab asks for, -1 for the follow tab
};
constexpr TabButton followTabEntry { "follow", followTabButton, HomeUi::followTab, -1 };
// The area tab asks for three kinds, 0 to 2; the first stands for all of them here.
constexpr TabButton areaTabEntry { "area", areaRankingsButton, HomeUi::areaRankTab, 0 };
constexpr TabButton ratingTabEntry { "rating", 0x79322fc1, HomeUi::ratingRankTab, 5 };
constexpr TabButton proTabEntry { "pro", 0x46900ca0, HomeUi::proRankTab, 4 };
constexpr TabButton guestTabEntry { "guest", 0x5978492a, HomeUi::guestRankTab, 3 };

} // namespace

TEST(HomeListsTest, AfterATabClosesTheNextTabsButtonOpensItsTabAndAsksForItsRanking)
{
    struct Case {
        TabButton first;
        TabButton second;
    };
    // The four ranking tabs follow one another in a ring, so each is once the closed tab and once
    // the one opened after it. The last two cases pair the follow tab with the area tab both ways.
    for (const Case c : { Case { areaTabEntry, ratingTabEntry }, Case { ratingTabEntry, proTabEntry },
             Case { proTabEntry, guestTabEntry }, Case { guestTabEntry, areaTabEntry },
             Case { followTabEntry, areaTabEntry }, Case { areaTabEntry, followTabEntry } }) {
        SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name);
        krentest::HomeScreen h;
        h.show();
        const auto& first = h.home().tabLevel(c.first.tab);
        // Before any tab has been open the button must be the top-most object at its place. If
        // that failed, the later check would not be about the closed tab.
        ASSERT_EQ(tapOn(h, h.object(c.first.button)), h.object(c.first.button));
        ASSERT_TRUE(first->isOpenBitSet());
        // The follow tab has a back button of its own, while the four ranking tabs share one id.
        const uint32_t back = c.first.tab == HomeUi::followTab ? 0x0210d235 : 0x66ce52db;
        tapOn(h, first->findObject(back));
        ASSERT_FALSE(first->isOpenBitSet());
        // Drops the first tab's requests, so that a ranking call found below comes from the second
        // tab.
        h.webCalls();

        const auto button = h.object(c.second.button);
        const auto hit = tapOn(h, button);
        // Compares ids first, since these are readable in a failure, then the objects themselves,
        // because a node in another level could carry the same id.
        EXPECT_EQ(hit ? hit->getId() : 0u, c.second.button) << "the home screen's button is on top again";
        EXPECT_EQ(hit, button);
        EXPECT_TRUE(h.home().tabLevel(c.second.tab)->isOpenBitSet());
        // The follow tab has kind -1 and asks for no ranking, so its case ends with the open
        // check.
        if (c.second.kind >= 0) {
            const auto calls = h.webCalls();
            EXPECT_NE(std::find(calls.begin(), calls.end(), "getRanking 0 " + std::to_string(c.second.kind)),
                calls.end());
        }
    }
}

// Collects the page lists and their rows while the tab is open, closes it, and then looks for them
// in what the scene's UI manager still holds.
TEST(HomeListsTest, TheFollowPagesRowsLeaveTheScreenWhenTheFollowTabCloses)
{
    krentest::HomeScreen h;
    h.show();
    storeOwn(h, 20);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 3; ++i) {
        storeUser(h, 2000 + i, "user", UserInfo::kFollowed);
        ids.push_back(2000 + i);
    }
    h.client->setFollowList(ids);
    h.dispatch(std::make_shared<kren::event::OnlineUserEvent>(std::set<uint32_t> {}, std::set<uint32_t> {}));
    ASSERT_TRUE(tapOn(h, h.object(followTabButton)));
    ASSERT_TRUE(h.home().pageFollowList(0));
    // The tab's back button carries the tabs' title text.
    const std::string title = h.home().getText(0x66ce52db);
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(textOf(*h.home().tabLevel(HomeUi::followTab)->findObject(0x0210d235), 0), title);
    // Holding shared pointers keeps the old objects alive after the closing. Otherwise a new
    // object could get the address of a freed one and be mistaken for it.
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> pageRows;
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> pageLists;
    for (size_t page = 0; page < 5; ++page) {
        // The lists of pages 2 to 4 exist without rows. They add to the lists looked for, but not
        // to the 20 rows.
        if (const auto& list = h.home().pageFollowList(page)) {
            pageLists.push_back(list->listObject());
            for (const auto& row : list->rows()) {
                pageRows.push_back(row.object);
            }
        }
    }
    ASSERT_EQ(pageRows.size(), 20u) << "pages 0 and 1 show the three users and 17 empty slots";

    tapOn(h, h.home().tabLevel(HomeUi::followTab)->findObject(0x0210d235));
    ASSERT_FALSE(h.home().isFollowTabOpen());
    // Nothing the scene draws holds a page's list or row any more: neither as an object of its own
    // nor as an item of a list the scene draws.
    const auto& manager = *h.scene->getUiManager();
    // The manager's children cover objects that stand on their own. For these, being present is
    // already a failure, visible or not.
    for (uint32_t i = 0; i < manager.childCount(); ++i) {
        const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(manager.getChild(i));
        if (!object) {
            continue;
        }
        EXPECT_EQ(std::find(pageLists.begin(), pageLists.end(), object), pageLists.end()) << "a page's list";
        EXPECT_EQ(std::find(pageRows.begin(), pageRows.end(), object), pageRows.end()) << "a page's row";
        for (size_t m = 0; m < object->meshObjectCount(); ++m) {
            // Rows inside a list are items of its scroll mesh and not children of the manager, so
            // they have to be looked for separately.
            const auto scroll = std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(object->getMeshObject(m));
            // Items of an invisible list are not drawn, so they are passed over.
            if (!scroll || !object->isVisible()) {
                continue;
            }
            for (const auto& item : scroll->items()) {
                EXPECT_EQ(std::find(pageRows.begin(), pageRows.end(), item), pageRows.end())
                    << "a page's row in the list of object " << std::hex << object->getId();
            }
        }
    }
    // The area buttons under where the pages were answer again.
    const auto area = h.object(kren::home_v2::homeAreaTable[0].button);
    // Uses a real hit test and not a direct click: a page list left behind would be found first
    // and take the touch meant for the area button.
    const auto hit = tapOn(h, area);
    EXPECT_EQ(hit ? hit->getId() : 0u, area->getId());
}
