/*
 * Drives a whole context through its life with a manual clock, a fake client and overlays that
 * record what they receive. Tests post events or tasks, call updateFrame() for one tick or idle()
 * for the window thread's share, and then read the recordings. A context needs initialize() and
 * one tick before it runs; makeRunningContext() hands out one that is past that point. The
 * remaining tests cover the clock, scene changes, text expansion, server addresses, browser pages
 * and the order of shutdown.
 */
#include "../support/TestContext.h"

#include "engine/resource/ResourceManager.h"
#include "engine/sight/SightManager.h"
#include "kren/event/AbortBattleEvent.h"
#include "kren/event/BattleSettingEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/JumpEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/framework/MemoryOption.h"
#include "kren/sound/SoundPlayer.h"

#include <gtest/gtest.h>

using kren::framework::Context;
using krentest::makeContext;
using krentest::makeRunningContext;
using krentest::TestContext;

namespace {

// Carries no data and triggers nothing in the context, so counting it in an overlay shows purely
// whether and when a queue was drained.
class OtherEvent : public zek::event::Event { };

} // namespace

TEST(ContextTick, FirstTickFinishesOverlaySetupAndJumpsToTheLogoWithoutDrainingQueues)
{
    auto context = makeContext();
    EXPECT_EQ(context->runState(), Context::RunState::waitingForResources);
    // Loading has two halves: initialize() has made each overlay "load", and "loaded" may only
    // follow in the first tick, once the context stops waiting for its resources.
    for (auto* overlay : context->overlays) {
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->steps, std::vector<std::string>({ "load" }));
    }
    EXPECT_EQ(context->client->areaLoads, 1);
    context->postEvent(std::make_shared<OtherEvent>());
    bool ran = false;
    context->postUpdateTask([&] { ran = true; });

    context->updateFrame();
    EXPECT_EQ(context->runState(), Context::RunState::running);
    for (auto* overlay : context->overlays) {
        EXPECT_EQ(overlay->steps, std::vector<std::string>({ "load", "loaded" }));
    }
    ASSERT_EQ(context->sightsAsked.size(), 1u);
    EXPECT_EQ(context->sightsAsked[0].first, Context::SightKind::logo);
    // The jump to the logo also logs out, once and with false; tests that count logouts later have
    // to clear this entry first.
    EXPECT_EQ(context->client->logouts, std::vector<bool>({ false }));
    // The queues wait for the first running tick.
    EXPECT_EQ(context->front().count<OtherEvent>(), 0);
    EXPECT_FALSE(ran);

    context->updateFrame();
    EXPECT_EQ(context->front().count<OtherEvent>(), 1);
    EXPECT_TRUE(ran);
}

TEST(ContextTick, TaskPostedInsideATaskRunsInTheSameTick)
{
    auto context = makeRunningContext();
    std::vector<int> order;
    // The inner task is queued and not run in place, so the outer one finishes first: 1, then 2,
    // then 3. The drain must look at the queue again after each task, or 3 would slip to the next
    // tick.
    context->postUpdateTask([&] {
        order.push_back(1);
        context->postUpdateTask([&] {
            order.push_back(3);
            context->postEvent(std::make_shared<OtherEvent>());
        });
        order.push_back(2);
    });
    context->postUpdateTask({}); // holds no callable: skipped
    context->updateFrame();
    EXPECT_EQ(order, std::vector<int>({ 1, 2, 3 }));
    // An event posted by a task waits for the next tick's event drain.
    EXPECT_EQ(context->front().count<OtherEvent>(), 0);
    context->updateFrame();
    EXPECT_EQ(context->front().count<OtherEvent>(), 1);
}

TEST(ContextTick, HaltedRunHoldsEventsAndUpdateTasksButRunsUiTasks)
{
    auto context = makeRunningContext();
    context->haltRun();
    context->postEvent(std::make_shared<OtherEvent>());
    context->client->postEvent(std::make_shared<OtherEvent>());
    bool updated = false;
    bool shown = false;
    context->postUpdateTask([&] { updated = true; });
    context->postUiTask([&] { shown = true; });
    const int64_t before = context->nowMilliseconds();
    // The clock moves once by 5 ms before three ticks. Only the first tick sees a difference, so
    // the total is 5 and not 15.
    context->clock.advanceNanoseconds(5'000'000);
    for (int i = 0; i < 3; ++i) {
        context->updateFrame();
    }
    // UI tasks belong to idle(), which keeps working while the run is halted.
    context->idle();
    EXPECT_EQ(context->front().count<OtherEvent>(), 0);
    EXPECT_FALSE(updated);
    EXPECT_TRUE(shown);
    // The client's own queue is held back as well: its event is still waiting, neither dispatched
    // nor lost.
    EXPECT_EQ(context->client->queuedEventCount(), 1u);
    // The clock still runs.
    EXPECT_EQ(context->nowMilliseconds(), before + 5);
    EXPECT_EQ(context->runState(), Context::RunState::halted);
}

TEST(ContextTick, ClientEventsReachTheTreeThroughTheClientUpdate)
{
    auto context = makeRunningContext();
    // This goes into the client's queue, not the context's. A single tick must both update the
    // client and pass its events on to the tree.
    context->client->postEvent(std::make_shared<kren::event::ErrorEvent>(1, 2, 3, "m", "t"));
    context->updateFrame();
    EXPECT_EQ(context->front().count<kren::event::ErrorEvent>(), 1);
    // Every overlay and the context itself see it; nothing is kept afterwards.
    EXPECT_EQ(context->overlays[0]->count<kren::event::ErrorEvent>(), 1);
    EXPECT_EQ(context->client->queuedEventCount(), 0u);
}

TEST(ContextTick, AnEventNobodyKnowsIsReleasedAfterItsDispatch)
{
    auto context = makeRunningContext();
    auto event = std::make_shared<OtherEvent>();
    std::weak_ptr<OtherEvent> watched = event;
    // Moving the pointer gives up the test's own reference, which would otherwise keep the event
    // alive and make the check below fail.
    context->postEvent(std::move(event));
    context->updateFrame();
    // The overlays record events by shared pointer, so their lists must be emptied before the weak
    // pointer can tell whether the context still holds the event.
    for (auto* overlay : context->overlays) {
        overlay->events.clear();
    }
    EXPECT_TRUE(watched.expired());
}

TEST(ContextClock, KeepsThePartBelowAMillisecondAcrossTicks)
{
    krentest::ManualClock clock;
    auto context = makeRunningContext(clock);
    const int64_t start = context->nowMilliseconds();
    // 100 frames of 16.6 ms come to 1660 ms, not 1600.
    for (int i = 0; i < 100; ++i) {
        clock.advanceNanoseconds(16'600'000);
        context->updateFrame();
    }
    EXPECT_EQ(context->nowMilliseconds() - start, 1660);
    // Frames shorter than a millisecond still add up.
    for (int i = 0; i < 10; ++i) {
        // Ten frames of 0.3 ms make 3 ms, which takes 1660 to 1663. Cutting each frame down to
        // whole milliseconds would add nothing at all.
        clock.advanceNanoseconds(300'000);
        context->updateFrame();
    }
    EXPECT_EQ(context->nowMilliseconds() - start, 1663);
}

TEST(ContextClock, ServerTimeOfZeroOrBelowIsIgnored)
{
    krentest::ManualClock clock;
    auto context = makeRunningContext(clock);
    const int64_t before = context->nowMilliseconds();
    context->setServerTime(0);
    context->setServerTime(-20);
    EXPECT_EQ(context->nowMilliseconds(), before);
    context->setServerTime(1'700'000'000);
    EXPECT_EQ(context->nowSeconds(), 1'700'000'000);
    // The set time is a new base to which ticks go on adding: 1'700'000'000 s are
    // 1'700'000'000'000 ms, and 2.5 s more give the 2'500 at the end.
    clock.advanceNanoseconds(2'500'000'000);
    context->updateFrame();
    EXPECT_EQ(context->nowMilliseconds(), 1'700'000'002'500);
}

TEST(ContextJumps, JumpEventsChangeTheSceneAndLogOut)
{
    auto context = makeRunningContext();
    context->getOption().runFlags = 0x7;
    context->getOption().developFlags = 0x7;
    // Starting up has already recorded a jump to the logo and its logout. Both lists are cleared
    // so that the indexes below count this test's jumps only.
    context->client->logouts.clear();
    context->sightsAsked.clear();

    // The argument is handed on to the client's logout, so the two jumps leave { false, true }
    // there.
    context->postJump(false);
    context->updateFrame();
    context->postJump(true);
    context->updateFrame();
    ASSERT_EQ(context->sightsAsked.size(), 2u);
    EXPECT_EQ(context->sightsAsked[0].first, Context::SightKind::title);
    EXPECT_EQ(context->client->logouts, std::vector<bool>({ false, true }));
    // The jump to the title ends automatic play (development flag 1) only; the run-time flags
    // (capture, home screen, shift start) are their owners' to clear.
    EXPECT_EQ(context->getOption().developFlags.load(), 0x5u);
    EXPECT_EQ(context->getOption().runFlags.load(), 0x7u);

    // Kind 0 changes to no scene without logging out; unknown kinds do nothing.
    context->postEvent(std::make_shared<kren::event::JumpEvent>(7));
    context->postJumpNone();
    context->updateFrame();
    EXPECT_EQ(context->sightsAsked.size(), 2u);
    EXPECT_EQ(context->client->logouts.size(), 2u);

    // These two act at once and are not queued: both scenes have been asked for although no tick
    // runs in between. The area number travels along as the second half of the pair.
    context->jumpToBattle(23);
    context->jumpToHome();
    ASSERT_EQ(context->sightsAsked.size(), 4u);
    EXPECT_EQ(context->sightsAsked[2], std::make_pair(Context::SightKind::battle, 23));
    EXPECT_EQ(context->sightsAsked[3].first, Context::SightKind::home);
}

TEST(ContextJumps, SecondChangeWhileATransitionRunsIsKeptPendingAndReplaced)
{
    auto context = makeRunningContext();
    auto first = std::make_shared<krentest::FlagSight>();
    auto second = std::make_shared<krentest::FlagSight>();
    auto third = std::make_shared<krentest::FlagSight>();
    context->changeSight(first);
    ASSERT_TRUE(context->sightManager()->isTransitionRunning());
    // No tick runs here, so the transition started for the first sight cannot end. Only one sight
    // can be pending: the second takes that place and the third then replaces it.
    context->changeSight(second);
    context->changeSight(third);
    EXPECT_EQ(context->sightManager()->pendingSight(), third);
    EXPECT_TRUE(context->isSightBusy());
}

TEST(ContextJumps, AbortBattleEventAsksTheClient)
{
    auto context = makeRunningContext();
    context->postAbortBattle();
    // The request reaches the client only when the queued event is drained. Handling it does not
    // consume the event, which still arrives at the front overlay.
    context->updateFrame();
    EXPECT_EQ(context->client->abortRequests, 1);
    EXPECT_EQ(context->front().count<kren::event::AbortBattleEvent>(), 1);
}

TEST(ContextHelpers, BattleSettingMasks)
{
    auto context = makeRunningContext();
    // Types 0, 1 and 2 each give their own bit (1, 2, 4), and 3 gives all of them together, 1 + 2
    // + 4 = 7. A type outside 0 to 3 is still posted, but with an empty mask, so six events are
    // expected.
    const std::pair<int, int> rows[] = { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 7 }, { 4, 0 }, { -1, 0 } };
    for (const auto& [type, mask] : rows) {
        context->postBattleSetting(type);
    }
    context->updateFrame();
    std::vector<int> masks;
    for (const auto& event : context->front().events) {
        if (const auto* setting = dynamic_cast<const kren::event::BattleSettingEvent*>(event.get())) {
            masks.push_back(setting->mask);
        }
    }
    EXPECT_EQ(masks, std::vector<int>({ 1, 2, 4, 7, 0, 0 }));
}

TEST(ContextHelpers, OpenDialogVariantsFillTheirTexts)
{
    auto context = makeRunningContext();
    context->postOpenDialog(6);
    context->postOpenDialog(2, "one");
    // With two texts the order is turned round: the first argument lands in text3 and the second
    // in text2, while text1 stays empty. A single text goes into text1.
    context->postOpenDialog(3, "A", "B");
    context->updateFrame();
    std::vector<std::vector<std::string>> seen;
    for (const auto& event : context->front().events) {
        if (const auto* dialog = dynamic_cast<const kren::event::OpenDialogEvent*>(event.get())) {
            seen.push_back({ std::to_string(dialog->kind), dialog->text1, dialog->text2, dialog->text3 });
        }
    }
    const std::vector<std::vector<std::string>> expected
        = { { "6", "", "", "" }, { "2", "one", "", "" }, { "3", "", "B", "A" } };
    EXPECT_EQ(seen, expected);
}

TEST(ContextHelpers, OverlayHelpersReachTheirOverlays)
{
    auto context = makeRunningContext();
    context->holdAchievementPop();
    context->releaseAchievementPop();
    context->holdLoadingMark();
    context->settleLoadingMark();
    context->showLoadingMarkAtOnce();
    context->hideLoadingMarkAtOnce();
    // Number 99 yields an empty text here, so the recorded step is "text " with nothing after it;
    // the notice is passed on all the same.
    context->showNotice(99);
    const std::vector<std::string> pop = { "load", "loaded", "hold", "release" };
    const std::vector<std::string> mark = { "load", "loaded", "hold", "settle", "show now", "hide now" };
    const std::vector<std::string> notice = { "load", "loaded", "text " };
    EXPECT_EQ(context->overlays[0]->steps, pop);
    EXPECT_EQ(context->overlays[1]->steps, notice);
    EXPECT_EQ(context->overlays[2]->steps, mark);
}

TEST(ContextScenes, BusyMarkAndSnapshot)
{
    auto context = makeRunningContext();
    EXPECT_FALSE(context->isSightBusy());
    auto sight = std::make_shared<krentest::FlagSight>();
    // Without a transition the sight becomes current at once.
    context->sightManager()->changeSight(sight, nullptr);
    EXPECT_FALSE(context->isSightBusy());
    sight->busy = true;
    sight->modalOpen = true;
    // isSightBusy() asks the sight at the moment of the call, whereas sceneSnapshot() returns the
    // copy made by a tick. The two therefore disagree until updateFrame() has run.
    EXPECT_TRUE(context->isSightBusy());
    // The window thread sees it after the next tick.
    EXPECT_FALSE(context->sceneSnapshot().busy);
    context->updateFrame();
    const auto scene = context->sceneSnapshot();
    EXPECT_TRUE(scene.hasSight);
    EXPECT_TRUE(scene.busy);
    EXPECT_TRUE(scene.modalOpen);
    EXPECT_FALSE(scene.battleOutsideOrdinaryMode);
    EXPECT_EQ(context->getCurrentSight(), sight);
    // Without a transition the current sight goes at once.
    context->clearSights();
    EXPECT_EQ(context->getCurrentSight(), nullptr);
    // The context's own changeSight() uses a transition. That alone makes the scene busy, though
    // the new sight's busy flag is false, and clearSights() has to end the transition too.
    context->changeSight(std::make_shared<krentest::FlagSight>());
    EXPECT_TRUE(context->isSightBusy());
    context->clearSights();
    EXPECT_EQ(context->getCurrentSight(), nullptr);
    EXPECT_FALSE(context->sightManager()->isTransitionRunning());
}

TEST(ContextTexts, ExpandTextFillsKnownVariablesOnly)
{
    auto context = makeRunningContext();
    context->client->followAndOffers = 12;
    context->client->followMax = 30;
    context->client->followLimit = 25;
    // Whatever cannot be filled is copied as it stands, braces included. In the first row the
    // known names become 12 and 25 while {unknown} survives; an empty name and a brace that is
    // never closed are kept in the same way.
    const std::pair<std::string, std::string> rows[] = {
        { "{follow_num}/{follow_limit} {unknown}", "12/25 {unknown}" },
        { "left {follow_max} right", "left 30 right" },
        // Limit below the count: the remainder is 0.
        { "{follow_max_remain}", "0" },
        { "open { never closed", "open { never closed" },
        // The first "}" closes the first "{": the name "{follow_num" is unknown.
        { "{{follow_num}}", "{{follow_num}}" },
        { "{}{follow_num", "{}{follow_num" },
        { "", "" },
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(context->expandText(text), expected) << text;
    }
    // Names are case-sensitive, so a capital F is enough to miss, and a miss gives an empty
    // string.
    EXPECT_EQ(context->lookupTextVariable("Follow_num"), "");
}

TEST(ContextTexts, LoadTextsFillsAddressesAndKeepsAGivenHost)
{
    struct Row {
        std::string givenHost;
        std::string binaryPort;
        std::string expectedHost;
        // Stays 0 when the host was given, because the table's port belongs to the table's host
        // and is not taken over alone.
        int32_t expectedPort;
        int32_t expectedBinaryPort;
    };
    const Row rows[] = {
        { "", "6000", "table.example", 7001, 6000 },
        { "cmdline.example", "6000", "cmdline.example", 0, 6000 },
        // A port text that is no port keeps the client's port.
        { "", "60x", "table.example", 7001, 0 },
        { "", "70000", "table.example", 7001, 0 },
    };
    for (const auto& row : rows) {
        krentest::ManualClock clock;
        auto context = std::make_shared<TestContext>(clock);
        context->startAddresses.gameServerHost = row.givenHost;
        // The two ports are read by different rules. " 7001abc" still gives 7001: the leading
        // blank is skipped and reading stops at the first letter. The binary port must be a number
        // as a whole and fit a port, so "60x" and "70000" both leave it at 0.
        context->texts = { { 0x5fcb12bf, "table.example" }, { 0x607ff888, " 7001abc" },
            { 0x0f145674, row.binaryPort }, { 0x37814790, "bin.example" }, { 0x6bf1352a, "https://info/" },
            { 0x1c7687ed, "https://rec/{1}/{2}" }, { 0x35f8f5ed, "https://page5/" } };
        context->initialize();
        const auto& addresses = context->getClient()->addresses();
        EXPECT_EQ(addresses.gameServerHost, row.expectedHost);
        EXPECT_EQ(addresses.gameServerPort, row.expectedPort);
        EXPECT_EQ(addresses.binaryServerPort, row.expectedBinaryPort) << row.binaryPort;
        EXPECT_EQ(addresses.binaryServerHost, "bin.example");
        EXPECT_EQ(addresses.infoPage, "https://info/");
        EXPECT_EQ(addresses.gameRecordPattern, "https://rec/{1}/{2}");
        EXPECT_EQ(addresses.pageFive, "https://page5/");
    }
}

TEST(ContextLifecycle, DestroyingWithoutShutdownStillSavesTheSettings)
{
    // The counter is shared because it is read after the context has been destroyed.
    auto saves = std::make_shared<std::atomic<int>>(0);
    {
        auto context = std::make_shared<TestContext>(krentest::ManualClock {}, saves);
        context->initialize();
    }
    EXPECT_EQ(saves->load(), 1);
}

TEST(ContextLifecycle, ShutdownDropsScenesOverlaysAndClientOnce)
{
    auto context = makeRunningContext();
    std::weak_ptr<kren::framework::ContextClient> client = context->getClient();
    context->finalize();
    // A second shutdown must do nothing: the client, scenes and overlays are already gone by then.
    context->finalize();
    EXPECT_TRUE(client.expired());
    EXPECT_EQ(context->sightManager(), nullptr);
    EXPECT_EQ(context->overlay(Context::OverlaySlot::front), nullptr);
    int children = 0;
    // The overlays were children of the context, so they must have left the child list as well as
    // their slots.
    context->forEachChild([&](zek::framework::Component&) { ++children; });
    EXPECT_EQ(children, 0);
    // Posting after the shutdown is harmless.
    context->postJumpNone();
}

TEST(ContextPages, BrowserOpensOnlyWebAddressesOnTheWindowThreadWithInputLocked)
{
    auto context = makeRunningContext();
    auto sight = std::make_shared<krentest::FlagSight>();
    context->sightManager()->changeSight(sight, nullptr);
    std::vector<std::string> opened;
    context->setBrowserOpener([&](const std::string& address) {
        opened.push_back(address);
        // Checked from inside the opener: the input lock must last until the opener has returned,
        // and is released only after that.
        EXPECT_TRUE(sight->isInputLocked());
        return true;
    });
    context->openInBrowser("file:///etc/passwd");
    context->openInBrowser("javascript:alert(1)");
    // A refused address must not lock the input, since no opener call would follow to release it.
    EXPECT_FALSE(sight->isInputLocked());
    // The scheme is compared without regard to case, and the address reaches the opener unchanged.
    context->openInBrowser("HTTPS://example.com/a");
    EXPECT_TRUE(sight->isInputLocked());
    EXPECT_TRUE(opened.empty());
    context->idle();
    EXPECT_EQ(opened, std::vector<std::string>({ "HTTPS://example.com/a" }));
    EXPECT_FALSE(sight->isInputLocked());
}

TEST(ContextPages, GameRecordPageEncodesTheGameId)
{
    krentest::ManualClock clock;
    auto context = std::make_shared<TestContext>(clock);
    context->texts = { { 0x1c7687ed, "https://rec.example/view?id={1}&b={2}" }, { 0x44f0fd7d, "base" } };
    context->initialize();
    context->updateFrame();
    std::vector<std::string> opened;
    context->setBrowserOpener([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    // An empty game id opens nothing, which is why four calls give three addresses.
    context->openGameRecordPage("", 3);
    // A number of 0 or below leaves out the "t" parameter altogether.
    context->openGameRecordPage("g1", 0);
    context->openGameRecordPage("g1", -2);
    // The id is percent-encoded so that it stays one value: a raw "&" would start another
    // parameter and a raw "#" would cut off the rest of the query. The blank becomes %20, "="
    // becomes %3D, and 12 follows as "&t=12".
    context->openGameRecordPage("g 1&t=9#x", 12);
    context->idle();
    const std::vector<std::string> expected
        = { "https://rec.example/view?id=g1&b=base", "https://rec.example/view?id=g1&b=base",
              "https://rec.example/view?id=g%201%26t%3D9%23x&t=12&b=base" };
    EXPECT_EQ(opened, expected);
}

TEST(ContextSettings, ThePayloadConstantsOfTheSettingsReachTheResourceManager)
{
    // Derives straight from Context so that it can be given the test's own option object, and
    // supplies no sound player.
    struct QuietContext : kren::framework::Context {
        using Context::Context;
        std::unique_ptr<kren::sound::SoundPlayer> createSoundPlayer() override { return nullptr; }
    };
    auto option = std::make_unique<kren::framework::MemoryOption>(
        kren::framework::MemoryOption::Texts { { "PAYLOAD_SALT", "the settings' own salt" } });
    // The settings are loaded before the context takes ownership of them, so their texts are there
    // when initialize() passes the salt on.
    option->load();
    krentest::ManualClock clock;
    auto context = std::make_shared<QuietContext>(std::move(option), clock.function());
    context->initialize();
    const auto settings = context->getResourceManager().payloadSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->salt, "the settings' own salt");
    context->finalize();
}
