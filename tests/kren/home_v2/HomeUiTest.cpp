// The home UI on the pack's home levels: what it loads at construction, the click dispatch (press
// clip, action 0.2 s later through the scene's first timer list, buttons that do nothing), ranking
// row clicks, the guide's quick clicks and countdown on the injected clock, prior-note
// acknowledgement and the account-service control with its dialog remaps.

#include "HomeFixture.h"

#include "kren/client/records/Note.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/CloseDialogEvent.h"
#include "kren/event/ClosePlayerLevelUpDialogEvent.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/event/VoskIdLoginEvent.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kren::home_v2::HomeUi;
using kren::home_v2::rankingRowIds;

constexpr uint32_t notesButton = 0x0faab263;
constexpr uint32_t ownProfileButton = 0x238c5e6f;
constexpr uint32_t guideButton = 0x68e16f96;
constexpr uint32_t rankBackButton = 0x66ce52db;
constexpr uint32_t followBackButton = 0x0210d235;
constexpr uint32_t previousPageButton = 0x4a72578d;
constexpr uint32_t nextPageButton = 0x72bfcfe4;
constexpr uint32_t ownId = 10;

void openLevel(const std::shared_ptr<kren::ui::UiLevel>& level)
{
    level->setOpenBit(true);
    level->layout();
    level->open();
}

std::shared_ptr<kren::client::UserInfo> storeOwnUser(krentest::HomeScreen& h)
{
    h.context->web->playerId = ownId;
    auto own = std::make_shared<kren::client::UserInfo>(ownId);
    own->type = "user";
    h.client->storeUserInfo(own, { 1, 0, 0 });
    return own;
}

TEST(HomeUiTest, ConstructionLoadsTheTabLevelsFollowPagesAndRankingPanels)
{
    krentest::HomeScreen h;
    h.load();
    for (size_t tab = 0; tab < 5; ++tab) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(h.home().tabLevel(tab));
        EXPECT_TRUE(h.home().tabLevel(tab)->findNode(0, tab == 0 ? followBackButton : rankBackButton));
        EXPECT_FALSE(h.home().tabLevel(tab)->isOpenBitSet());
    }
    for (size_t page = 0; page < HomeUi::followPageCount; ++page) {
        EXPECT_TRUE(h.home().followPage(page));
    }
    for (size_t panel = 0; panel < HomeUi::rankingPanelCount; ++panel) {
        SCOPED_TRACE(panel);
        ASSERT_TRUE(h.home().rankingPanel(panel));
        for (const uint32_t row : rankingRowIds) {
            EXPECT_TRUE(h.home().rankingPanel(panel)->findNode(0, row));
        }
    }
    // Every area button of the area table is in the home level.
    for (const auto& area : kren::home_v2::homeAreaTable) {
        EXPECT_TRUE(h.object(area.button)) << std::hex << area.button;
    }
    EXPECT_EQ(h.home().followPageIndex(), 0);
    EXPECT_DOUBLE_EQ(h.home().guideDisplayTime().seconds(), 0.0);

    // Unloading detaches every child level and closes the home UI.
    h.scene->onUnload();
    EXPECT_FALSE(h.home().tabLevel(0));
    EXPECT_FALSE(h.home().rankingPanel(5));
    EXPECT_FALSE(h.home().isOpenBitSet());
}

TEST(HomeUiTest, AButtonPlaysItsPressAndRunsItsActionTwoTenthsOfASecondLater)
{
    krentest::HomeScreen h;
    storeOwnUser(h);
    h.show();
    const auto button = h.object(ownProfileButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(h.scene->profileWindow());
    h.click(button);
    EXPECT_EQ(button->currentAnimationId(), HomeUi::pressClip);
    // Queued on the first timer list, which holds the scene's input meanwhile.
    EXPECT_TRUE(h.scene->hasPendingTimers());
    EXPECT_FALSE(h.scene->acceptsInput());
    h.frames(1);
    EXPECT_FALSE(h.scene->profileWindow()->isOpenBitSet());
    h.frames(1);
    EXPECT_TRUE(h.scene->profileWindow()->isOpenBitSet());
    EXPECT_EQ(h.scene->profileWindow()->userId(), ownId);
    EXPECT_FALSE(h.scene->hasPendingTimers());
}

TEST(HomeUiTest, ABackButtonClosesTheOpenTabsAfterItsPress)
{
    krentest::HomeScreen h;
    h.show();
    const auto& tab = h.home().tabLevel(HomeUi::areaRankTab);
    openLevel(tab);
    openLevel(h.home().rankingPanel(1));
    const auto back = tab->findObject(rankBackButton);
    ASSERT_TRUE(back);
    h.click(back);
    EXPECT_EQ(back->currentAnimationId(), HomeUi::pageClip);
    h.frames(1);
    EXPECT_TRUE(tab->isOpenBitSet());
    h.frames(1);
    EXPECT_FALSE(tab->isOpenBitSet());
    EXPECT_FALSE(h.home().rankingPanel(1)->isOpenBitSet());
}

TEST(HomeUiTest, AnActionQueuedBeforeTheHomeUiWentDoesNothing)
{
    krentest::HomeScreen h;
    h.show();
    const auto tab = h.home().tabLevel(HomeUi::areaRankTab);
    openLevel(tab);
    h.click(tab->findObject(rankBackButton));
    ASSERT_TRUE(h.scene->hasPendingTimers());
    h.scene->onUnload();
    h.scene->onDispose();
    ASSERT_FALSE(h.scene->homeUi());
    h.frames(2);
    EXPECT_FALSE(h.scene->hasPendingTimers());
    EXPECT_TRUE(tab->isOpenBitSet());
}

TEST(HomeUiTest, ButtonsWhoseConditionFailsDoNothing)
{
    krentest::HomeScreen h;
    h.show();
    // Back buttons with no tab open.
    openLevel(h.home().tabLevel(HomeUi::followTab));
    const auto back = h.home().tabLevel(HomeUi::followTab)->findObject(followBackButton);
    const auto previous = h.home().tabLevel(HomeUi::followTab)->findObject(previousPageButton);
    const auto next = h.home().tabLevel(HomeUi::followTab)->findObject(nextPageButton);
    ASSERT_TRUE(back && previous && next);
    // On page 0 of no follow users: no previous page and no next page.
    for (const auto& button : { previous, next }) {
        const uint32_t clip = button->currentAnimationId();
        h.click(button);
        EXPECT_EQ(button->currentAnimationId(), clip);
        EXPECT_FALSE(h.scene->hasPendingTimers());
    }
    // The own profile without own user information.
    const auto profile = h.object(ownProfileButton);
    const uint32_t clip = profile->currentAnimationId();
    h.click(profile);
    EXPECT_EQ(profile->currentAnimationId(), clip);
    EXPECT_FALSE(h.scene->hasPendingTimers());

    // A next page exists with 51 follow users: index 1 after the press.
    auto users = std::make_shared<std::vector<std::shared_ptr<kren::client::UserInfo>>>();
    for (uint32_t id = 100; id < 151; ++id) {
        users->push_back(std::make_shared<kren::client::UserInfo>(id));
    }
    h.home().setFollowUsers(users);
    // A follow page is open, so the refresh moves the pages rather than rebuilding the users.
    openLevel(h.home().followPage(0));
    h.click(next);
    EXPECT_EQ(next->currentAnimationId(), HomeUi::pageClip);
    h.frames(2);
    EXPECT_EQ(h.home().followPageIndex(), 1);
    EXPECT_TRUE(h.home().isOnLastFollowPage());
}

TEST(HomeUiTest, ARankingRowOpensTheProfileOfTheUserHeldForThatPanelAndRow)
{
    krentest::HomeScreen h;
    h.show();
    openLevel(h.home().rankingPanel(0));
    openLevel(h.home().rankingPanel(2));
    h.home().setRankingUser(2, 3, std::make_shared<kren::client::UserInfo>(42));
    h.home().setRankingUser(0, 3, std::make_shared<kren::client::UserInfo>(7));
    // Panel 4 holds a user too but is closed.
    h.home().setRankingUser(4, 3, std::make_shared<kren::client::UserInfo>(99));

    const auto row = h.home().rankingPanel(2)->findObject(rankingRowIds[3]);
    ASSERT_TRUE(row);
    h.click(row);
    ASSERT_TRUE(h.scene->profileWindow()->isOpenBitSet());
    EXPECT_EQ(h.scene->profileWindow()->userId(), 42u);
    EXPECT_FALSE(h.scene->profileWindow()->isOwnProfile());

    // A row without a user does nothing.
    h.scene->profileWindow()->setOpenBit(false);
    h.click(h.home().rankingPanel(2)->findObject(rankingRowIds[4]));
    EXPECT_FALSE(h.scene->profileWindow()->isOpenBitSet());
}

TEST(HomeUiTest, FourQuickGuideClicksShowTheSpecialGuideForFiveSeconds)
{
    krentest::HomeScreen h;
    h.show();
    const auto guide = h.object(guideButton);
    ASSERT_TRUE(guide);
    const auto clickAfter = [&](int64_t milliseconds) {
        h.ui.clock.advanceNanoseconds(milliseconds * 1'000'000);
        h.click(guide);
    };
    // The first click starts the count; three more, each under 200 ms after the one before, reach it.
    clickAfter(1000);
    clickAfter(150);
    clickAfter(199);
    EXPECT_NE(h.home().currentGuideId(), HomeUi::specialGuideId);
    clickAfter(100);
    EXPECT_EQ(h.home().currentGuideId(), HomeUi::specialGuideId);
    EXPECT_DOUBLE_EQ(h.home().guideDisplayTime().seconds(), 5.0);
    // While it shows, a slow click shows it again for 5 s.
    h.frames(20);
    clickAfter(2000);
    EXPECT_EQ(h.home().currentGuideId(), HomeUi::specialGuideId);
    EXPECT_DOUBLE_EQ(h.home().guideDisplayTime().seconds(), 5.0);
    // Once its time has run out a normal line follows, and a slow click resets the count.
    h.frames(50);
    EXPECT_NE(h.home().currentGuideId(), HomeUi::specialGuideId);
    clickAfter(200);
    EXPECT_NE(h.home().currentGuideId(), HomeUi::specialGuideId);
    EXPECT_EQ(h.home().guideClickCount(), 0);
    // A clock that went backwards counts as a quick click.
    h.ui.clock.advanceNanoseconds(-1'000'000'000);
    h.click(guide);
    EXPECT_EQ(h.home().guideClickCount(), 1);
}

TEST(HomeUiTest, EachClosedLevelUpDialogAcknowledgesOnePriorNoteHalfASecondLater)
{
    krentest::HomeScreen h;
    h.show();
    const auto note = [](int64_t date) {
        return std::make_shared<kren::client::Note>(0, date, 1, "brief", "", "", "", "");
    };
    h.home().setPriorNotes({ note(100), note(200) });
    ASSERT_TRUE(h.home().hasUnseenPriorNote());
    h.dispatch(std::make_shared<kren::event::ClosePlayerLevelUpDialogEvent>());
    h.frames(3);
    EXPECT_EQ(h.client->getMarker(1).marker, 0);
    h.frames(1);
    // Taken from the end of the queue.
    EXPECT_EQ(h.client->getMarker(1).marker, 200);
    EXPECT_TRUE(h.home().hasUnseenPriorNote());
    h.dispatch(std::make_shared<kren::event::ClosePlayerLevelUpDialogEvent>());
    h.dispatch(std::make_shared<kren::event::ClosePlayerLevelUpDialogEvent>());
    h.frames(4);
    EXPECT_FALSE(h.home().hasUnseenPriorNote());
    EXPECT_EQ(h.client->getMarker(1).marker, 200);
}

TEST(HomeUiTest, TheAccountServiceControlRemapsFourDialogsAndHoldsClicksWhileItLives)
{
    krentest::HomeScreen h;
    h.show();
    auto table = std::static_pointer_cast<kren::ui::DialogTable>(h.context->dialogTable());
    for (const auto& [type, replacement] : HomeUi::VoskIdControl::dialogRemaps) {
        for (const uint32_t row : { type, replacement }) {
            kren::ui::DialogRecord record;
            record.type = row;
            record.yes = 1;
            record.close = true;
            table->store(record);
        }
    }
    h.home().startVoskIdControl();
    ASSERT_TRUE(h.home().voskIdControl());
    EXPECT_FALSE(h.home().isIdle());
    for (const auto& [type, replacement] : HomeUi::VoskIdControl::dialogRemaps) {
        SCOPED_TRACE(type);
        h.scene->showDialog(type);
        EXPECT_TRUE(h.scene->isDialogOpen(replacement));
        EXPECT_FALSE(h.scene->isDialogOpen(type));
        h.scene->closeAllDialogs();
    }
    // Clicks are ignored while it lives.
    storeOwnUser(h);
    const auto profile = h.object(ownProfileButton);
    const uint32_t clip = profile->currentAnimationId();
    h.click(profile);
    EXPECT_EQ(profile->currentAnimationId(), clip);
    EXPECT_FALSE(h.scene->hasPendingTimers());

    // The token starts the link.
    h.webCalls();
    h.dispatch(std::make_shared<kren::event::VoskIdLoginEvent>("TOKEN"));
    const auto calls = h.webCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "linkVoskId TOKEN"), calls.end());

    // Closing one of the account-service dialogs ends it: remaps gone, user information reloaded.
    auto closedDialog = h.scene->showDialog(0x3592fac1);
    ASSERT_TRUE(closedDialog);
    h.dispatch(std::make_shared<kren::event::CloseDialogEvent>(closedDialog));
    EXPECT_FALSE(h.home().voskIdControl());
    EXPECT_TRUE(h.home().isIdle());
    const auto after = h.webCalls();
    EXPECT_NE(std::find(after.begin(), after.end(), "loadUserInfo 0"), after.end());
    h.scene->closeAllDialogs();
    for (const auto& [type, replacement] : HomeUi::VoskIdControl::dialogRemaps) {
        h.scene->showDialog(type);
        EXPECT_TRUE(h.scene->isDialogOpen(type));
        h.scene->closeAllDialogs();
    }
}

TEST(HomeUiTest, ClosingTheLoginPageWithoutATokenEndsTheControl)
{
    krentest::HomeScreen h;
    h.client->addresses().accountPage = "https://account.example/login";
    h.show();
    h.home().startVoskIdControl();
    auto open = std::make_shared<kren::event::OpenUrlEvent>(
        std::make_shared<kren::platform::WebView::Param>("https://account.example/login"));
    h.dispatch(std::make_shared<kren::event::CloseUrlEvent>(open, "https://account.example/login"));
    EXPECT_FALSE(h.home().voskIdControl());
}

} // namespace
