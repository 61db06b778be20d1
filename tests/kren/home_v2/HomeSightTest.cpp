// The home scene on the pack's home levels with the real client: the hold of the fade-in until the
// first user information (and its release on an error), the online poll on the fixed frame time,
// refresh throttling, the forwarded game-request hooks and the runtime flag.

#include "HomeFixture.h"

#include "kren/client/records/UserInfo.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/NewUserEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/event/UpdateSightEvent.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using kren::home_v2::HomeSight;
using kren::home_v2::HomeUi;

std::shared_ptr<kren::event::ErrorEvent> error(int32_t value)
{
    return std::make_shared<kren::event::ErrorEvent>(0, 500, value, "message", "title");
}

int countOf(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

TEST(HomeSightTest, TheFadeInWaitsForTheFirstUserInformation)
{
    krentest::HomeScreen h;
    h.load();
    EXPECT_EQ(countOf(h.webCalls(), "loadUserInfo 0"), 1);
    EXPECT_TRUE(h.home().isOpenBitSet());
    // A slow web service: many frames later the scene still holds the transition.
    h.frames(100);
    EXPECT_FALSE(h.scene->canEnter());

    h.dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(1));
    EXPECT_TRUE(h.scene->canEnter());
    EXPECT_EQ(h.scene->homeFlags(), HomeSight::firstUserInfoFlag | HomeSight::userInfoArrivedFlag);
    EXPECT_FALSE(h.home().hasError());
    // The home UI ran its first-load steps with it.
    EXPECT_NE(h.home().flags() & HomeUi::firstLoadDoneFlag, 0u);
}

TEST(HomeSightTest, AnErrorBeforeTheFirstUserInformationReleasesTheHoldAndHidesTheHome)
{
    krentest::HomeScreen h;
    h.load();
    const auto start = h.object(HomeUi::startButton);
    ASSERT_TRUE(start);
    ASSERT_TRUE(start->isVisible());
    // A tournament opening waits for the user information that is now failing.
    h.home().setFlags(HomeUi::tournamentWaitFlag);
    ASSERT_FALSE(h.home().isIdle());

    h.dispatch(error(0));
    EXPECT_TRUE(h.scene->canEnter());
    EXPECT_TRUE(h.scene->hasErrorFlag());
    EXPECT_TRUE(h.home().hasError());
    EXPECT_FALSE(start->isVisible());
    // The failed load does not leave the home screen refusing every click.
    EXPECT_TRUE(h.home().isIdle());
}

TEST(HomeSightTest, AfterTheFirstUserInformationOnlyErrorValuesTwoAndFiveSetTheErrorState)
{
    const struct {
        int32_t value;
        bool error;
    } cases[] = { { 0, false }, { 1, false }, { 2, true }, { 3, false }, { 5, true }, { 6, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        krentest::HomeScreen h;
        h.show();
        const auto start = h.object(HomeUi::startButton);
        ASSERT_TRUE(start);
        h.dispatch(error(c.value));
        EXPECT_EQ(h.scene->hasErrorFlag(), c.error);
        // The home stays on screen once it has shown its first user information.
        EXPECT_TRUE(start->isVisible());
    }
}

TEST(HomeSightTest, TheOnlinePollRunsEveryTenSecondsOfFrameTime)
{
    krentest::HomeScreen h;
    h.scene->create();
    ASSERT_TRUE(h.ui.settle());
    // Not loaded yet: the poll tries again soon.
    h.scene->pollOnlineStatus();
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 0.2);

    h.scene->load();
    h.dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(1));
    h.scene->enter();
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 10.0);
    h.frames(79);
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 0.125);
    h.frames(1);
    // Polled and re-armed; not logged in, so no query went out.
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 10.0);
    EXPECT_FALSE(h.client->hasPendingStatusQuery());
    h.frames(4);
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 9.5);
}

TEST(HomeSightTest, ANewUserBringsARunningPollForwardButDoesNotStartAStoppedOne)
{
    krentest::HomeScreen h;
    h.load();
    const auto newUser = [] { return std::make_shared<kren::event::NewUserEvent>(std::set<uint32_t> { 7 }); };
    h.dispatch(newUser());
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 0.0);

    h.scene->pollOnlineStatus();
    h.dispatch(newUser());
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 0.2);
    h.frames(1);
    h.dispatch(newUser());
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 0.075);
}

TEST(HomeSightTest, ARefreshLoadsTheUserInformationOnlyWhenNoneIsOutstandingAndTheLastIsOlderThanFourSeconds)
{
    const struct {
        bool pending;
        int64_t seconds;
        int requests;
    } cases[] = { { false, 5, 1 }, { false, 4, 0 }, { false, 0, 0 }, { true, 100, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        krentest::HomeScreen h;
        h.show();
        h.webCalls();
        h.context->web->userInfoPending = c.pending;
        h.context->web->secondsSinceUserInfo = c.seconds;
        h.scene->refresh();
        EXPECT_EQ(countOf(h.webCalls(), "loadUserInfo 0"), c.requests);
    }
}

TEST(HomeSightTest, TwoRefreshesInQuickSuccessionSendOneRequest)
{
    krentest::HomeScreen h;
    h.show();
    h.context->web->userInfoPending = false;
    h.context->web->secondsSinceUserInfo = 60;
    h.webCalls();
    h.scene->onWindowClosed();
    h.dispatch(std::make_shared<kren::event::UpdateSightEvent>());
    EXPECT_EQ(countOf(h.webCalls(), "loadUserInfo 0"), 1);
    // A refresh with nothing modal open runs the home UI's first-load steps again at the next reply.
    EXPECT_EQ(h.home().flags() & HomeUi::firstLoadDoneFlag, 0u);
}

TEST(HomeSightTest, OnlyTheInformationPageClosingRefreshes)
{
    krentest::HomeScreen h;
    h.client->addresses().infoPage = "https://info.example/news";
    h.show();
    h.context->web->userInfoPending = false;
    h.context->web->secondsSinceUserInfo = 60;
    h.webCalls();
    const auto closed = [](const std::string& url) {
        auto open = std::make_shared<kren::event::OpenUrlEvent>(
            std::make_shared<kren::platform::WebView::Param>(url));
        return std::make_shared<kren::event::CloseUrlEvent>(open, url);
    };
    h.dispatch(closed("https://other.example/page"));
    EXPECT_EQ(countOf(h.webCalls(), "loadUserInfo 0"), 0);
    h.dispatch(closed("https://info.example/news"));
    EXPECT_EQ(countOf(h.webCalls(), "loadUserInfo 0"), 1);
}

TEST(HomeSightTest, TheGameRequestHooksReachTheHomeButtons)
{
    krentest::HomeScreen h;
    h.show();
    const auto start = h.object(HomeUi::startButton);
    const auto desk = h.object(HomeUi::deskButton);
    ASSERT_TRUE(start && desk);

    h.scene->onGameRequested();
    EXPECT_TRUE(h.scene->isInputLocked());
    EXPECT_NE(h.home().flags() & HomeUi::gameRequestPendingFlag, 0u);

    h.scene->cancelMatchRequest();
    EXPECT_FALSE(h.scene->isInputLocked());
    EXPECT_EQ(h.home().flags() & HomeUi::gameRequestPendingFlag, 0u);
    EXPECT_EQ(start->currentAnimationId(), HomeUi::requestEndedClip);
    EXPECT_EQ(desk->currentAnimationId(), HomeUi::requestEndedClip);

    h.scene->onBattleSetUp();
    EXPECT_EQ(start->currentAnimationId(), HomeUi::battleSetUpClip);
    EXPECT_EQ(desk->currentAnimationId(), HomeUi::requestEndedClip);
}

TEST(HomeSightTest, EnteringSetsTheRuntimeFlagForGuestProAndStaffAccountsOrAfterAShiftStart)
{
    const struct {
        const char* type;
        bool shiftStart;
        bool flag;
    } cases[] = { { "user", false, false }, { "user", true, true }, { "guest", false, true },
        { "pro", false, true }, { "dev", false, true }, { "qa", false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        krentest::HomeScreen h;
        h.context->web->playerId = 10;
        auto own = std::make_shared<kren::client::UserInfo>(10);
        own->type = c.type;
        h.client->storeUserInfo(own, { 1, 0, 0 });
        auto& runtime = h.context->getOption().runFlags;
        if (c.shiftStart) {
            runtime.fetch_or(HomeSight::shiftStartRuntimeFlag);
        }
        h.show();
        EXPECT_EQ((runtime.load() & HomeSight::homeRuntimeFlag) != 0, c.flag);
        h.scene->leave();
        EXPECT_EQ(runtime.load() & HomeSight::homeRuntimeFlag, 0u);
    }
}

} // namespace

namespace {

TEST(HomeSightTest, AReconnectOnTheSocketThreadHandsThePollsReArmToTheFrameThread)
{
    krentest::HomeScreen h;
    h.show();
    ASSERT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 10.0);
    // The client calls the slot on its socket thread while the frame thread reads the countdown.
    std::atomic<bool> done { false };
    std::thread socket([&] {
        h.scene->onReconnected(false);
        done = true;
    });
    double seen = 0.0;
    while (!done.load()) {
        seen = h.scene->onlinePollCountdown().seconds();
    }
    socket.join();
    EXPECT_LE(seen, 10.0);
    // Nothing of the scene was written on the socket thread: the re-arm waits in the update tasks.
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 10.0);
    h.frames(1);
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 0.075);
}

} // namespace
