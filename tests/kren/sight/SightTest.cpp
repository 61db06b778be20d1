// The game scene base with the real client: game-server commands handed over by the client, the
// lifecycle hooks' registration and command pause, input acceptance, game requests, error events and
// open-dialog requests.

#include "SceneFixture.h"

#include "engine/event/InputEvent.h"
#include "kren/client/session/InviteBattle.h"
#include "kren/event/CloseErrorEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/framework/Option.h"
#include "kren/server/Config.h"
#include "kren/server/ExCommand.h"
#include "kren/ui/AchievementWindow.h"
#include "kren/ui/CameraCheck.h"
#include "kren/ui/PlayerLevelWindow.h"
#include "kren/ui/Profile.h"
#include "kren/ui/ShopWindow.h"

#include <gtest/gtest.h>

using kren::client::Client;
using krentest::SceneHarness;

namespace {

// Drives a recording scene with the real client and checks what arrives at the client, the context
// and the scene's hooks. Commands built by the helpers go straight into onServerMessage or through
// the client's incoming queue, where a false result ends the hand-over for that frame. Flags on
// the client and the scene decide whether commands, input and notices pass. The recorded hooks are
// emptied by taken(), so a check sees just what happened since the one before.
tov::Command battleMessage(std::vector<std::string> args, std::map<std::string, std::string> params)
{
    tov::Command command = kren::server::makeExCommand("battle");
    for (auto& arg : args) {
        command.addArgString(std::move(arg));
    }
    for (auto& [key, value] : params) {
        command.set(key, std::move(value));
    }
    return command;
}

// A complete and valid set, from which the tests erase or replace single entries. The five waits
// run from 11 to 15, so a value stored in the wrong field would show. The flags mix "true", "yes"
// and "false" to test how the texts are read.
std::map<std::string, std::string> battleParameters()
{
    return { { "gamemode", "2" }, { "creatoruserid", "4242" }, { "creatorusername", "Host" },
        { "setid", "S-1" }, { "deskid", "D-7" }, { "roundmax", "8" }, { "sutehaiwait", "11" },
        { "kamichanakiwait", "12" }, { "tachanakiwait", "13" }, { "tenpaiwait", "14" }, { "readywait", "15" },
        { "quickGame", "true" }, { "dontMatchPlayer", "yes" }, { "dontInviteOffer", "true" },
        { "inviteonly", "false" } };
}

// Builds a command without parameters. The name becomes argument 0, which the recording scene
// reports in its after hook, as in "after later"; the given arguments follow from 1.
tov::Command named(const std::string& name, std::vector<std::string> args = {})
{
    tov::Command command = kren::server::makeExCommand(name);
    for (auto& arg : args) {
        command.addArgString(std::move(arg));
    }
    return command;
}

} // namespace

TEST(GameSight, ABattleMessageSetsUpTheTableAndJumpsToTheBattle)
{
    SceneHarness h;
    auto& client = *h.client;
    // False tells the client that the command ended the hand-over, because the scene is about to
    // change.
    EXPECT_FALSE(h.scene->onServerMessage(battleMessage({ "3", "GK-1" }, battleParameters())));
    EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "aborted" });
    // The pause keeps later commands in the queue until the next scene has loaded; load() clears
    // it, as the loading test shows.
    EXPECT_TRUE(client.hasFlag(Client::kCommandDrainPaused));
    EXPECT_EQ(client.getBattleArea(), 3);
    EXPECT_EQ(client.getBattleGameKey(), "GK-1");
    EXPECT_EQ(client.getBattleMode(), 2);
    EXPECT_EQ(client.getCreatorUserId(), 4242u);
    EXPECT_EQ(client.getCreatorUserName(), "Host");
    EXPECT_EQ(client.getDeskId(), "D-7");
    const auto config = client.getConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->roundCount, 8);
    EXPECT_EQ(config->discardWait, 11);
    EXPECT_EQ(config->readyWait, 15);
    EXPECT_NE(config->ruleFlags & kren::server::Config::kRuleFlagQuickGame, 0u);
    // Only the exact text "true" counts.
    EXPECT_EQ(config->gameFlags & kren::server::Config::kGameFlagDontMatchPlayer, 0u);
    EXPECT_NE(config->gameFlags & kren::server::Config::kGameFlagDontInviteOffer, 0u);
    ASSERT_FALSE(h.context->sightsAsked.empty());
    EXPECT_EQ(h.context->sightsAsked.back().first, kren::framework::Context::SightKind::battle);
    // The area is passed along as the argument of the scene that is asked for.
    EXPECT_EQ(h.context->sightsAsked.back().second, 3);
}

TEST(GameSight, AnAbsentCreatorReadsAsZero)
{
    SceneHarness h;
    auto params = battleParameters();
    // The key is removed altogether. An absent creator is accepted and read as 0, while a creator
    // that is present but malformed, such as "abc", drops the whole message in the test below.
    params.erase("creatoruserid");
    EXPECT_FALSE(h.scene->onServerMessage(battleMessage({ "5", "GK" }, params)));
    EXPECT_EQ(h.client->getBattleArea(), 5);
    EXPECT_EQ(h.client->getCreatorUserId(), 0u);
}

TEST(GameSight, ABattleMessageWithoutItsNumbersIsDroppedWithoutSetUp)
{
    // An empty key leaves the valid parameters untouched, so such a row tests its arguments alone;
    // otherwise the value replaces the entry of that key.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string key;
        std::string value;
    };
    // The command name counts as an argument, so the first row with just "3" has two. 4294967295
    // is 2^32 - 1: it fits an unsigned 32-bit number but lies above 2147483647, the largest signed
    // one. The rows for a missing wait and an empty mode both store an empty text under a key that
    // is still there.
    const Case cases[] = {
        { "two arguments", { "3" }, "", "" },
        { "area not a number", { "x3", "GK" }, "", "" },
        { "negative area", { "-3", "GK" }, "", "" },
        { "area beyond 31 bits", { "4294967295", "GK" }, "", "" },
        { "round count trailing text", { "3", "GK" }, "roundmax", "8x" },
        { "wait missing", { "3", "GK" }, "readywait", "" },
        { "game mode empty", { "3", "GK" }, "gamemode", "" },
        { "creator malformed", { "3", "GK" }, "creatoruserid", "abc" },
    };
    for (const Case& c : cases) {
        SceneHarness h;
        auto params = battleParameters();
        if (!c.key.empty()) {
            params[c.key] = c.value;
        }
        // A dropped message returns false just as a good one does, so the result alone cannot tell
        // them apart. The empty hook record and the two unset flags do.
        EXPECT_FALSE(h.scene->onServerMessage(battleMessage(c.args, params))) << c.name;
        EXPECT_TRUE(h.scene->taken().empty()) << c.name;
        EXPECT_FALSE(h.client->hasFlag(Client::kBattleSetUp)) << c.name;
        EXPECT_FALSE(h.client->hasFlag(Client::kCommandDrainPaused)) << c.name;
        // Other scenes may have been asked for before this point, so the list need not be empty;
        // it must just hold no battle.
        for (const auto& asked : h.context->sightsAsked) {
            EXPECT_NE(asked.first, kren::framework::Context::SightKind::battle) << c.name;
        }
    }
}

TEST(GameSight, AConsumedBattleMessageStopsTheHandOverForTheFrame)
{
    SceneHarness h;
    h.client->setCurrentSight(h.scene);
    // This message lacks its game key and is dropped, but it still ends the hand-over. The command
    // behind it waits for the second update, which is why one is left in the queue.
    h.client->incoming().push(battleMessage({ "3" }, {}));
    h.client->incoming().push(named("later"));
    h.client->update();
    EXPECT_TRUE(h.scene->taken().empty());
    EXPECT_EQ(h.client->incoming().size(), 1u);
    h.client->update();
    EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "after later" });
}

TEST(GameSight, OtherCommandsReachTheClientAndTheAfterHook)
{
    SceneHarness h;
    // Without a desk id the command has nothing to report to onAlreadyPlaying, yet it still counts
    // as handled and reaches the after hook.
    EXPECT_TRUE(h.scene->onServerMessage(named("alreadyplayinggame")));
    EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "after alreadyplayinggame" });
    EXPECT_TRUE(h.scene->onServerMessage(named("alreadyplayinggame", { "desk-9" })));
    EXPECT_EQ(
        h.scene->taken(), (std::vector<std::string> { "alreadyPlaying desk-9", "after alreadyplayinggame" }));
    EXPECT_TRUE(h.scene->onServerMessage(named("somethingelse", { "1" })));
    EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "after somethingelse" });
}

TEST(GameSight, LoadingRegistersWithTheClientAndLeavingPausesTheHandOver)
{
    SceneHarness h;
    // The pause is set first, as a scene that was left would leave it, so that load() has
    // something to clear.
    h.client->setFlags(Client::kCommandDrainPaused);
    h.scene->create();
    h.scene->load();
    EXPECT_EQ(h.client->getCurrentSight(), h.scene);
    EXPECT_EQ(h.client->getCurrentSightKind(), 1441314784u);
    EXPECT_FALSE(h.client->hasFlag(Client::kCommandDrainPaused));
    h.scene->enter();
    h.scene->entered();
    h.scene->leave();
    // Leaving must both unregister the scene and pause the hand-over, so that commands arriving
    // between two scenes wait for the next one.
    EXPECT_EQ(h.client->getCurrentSight(), nullptr);
    EXPECT_TRUE(h.client->hasFlag(Client::kCommandDrainPaused));
}

TEST(GameSight, InputIsRefusedWhileABlockingTimerOrTheClientsLoginIsPending)
{
    SceneHarness h;
    h.show();
    EXPECT_TRUE(h.scene->acceptsInput());
    EXPECT_TRUE(h.scene->isActive());

    bool fired = false;
    h.scene->timers().addTimer({ 1.0, 1.0 }, [] {});
    EXPECT_TRUE(h.scene->acceptsInput()); // the plain list never blocks
    h.scene->blockingTimers().addTimer({ 0.5, 1.0 }, [&] { fired = true; });
    // The qualified call bypasses the override and asks the engine's own test. It still passes, so
    // the refusal in the next line comes from the blocking timer.
    EXPECT_TRUE(h.scene->zek::sight::Sight::isActive()); // the engine test alone passes
    EXPECT_FALSE(h.scene->acceptsInput());
    EXPECT_TRUE(h.scene->hasPendingTimers());
    EXPECT_FALSE(h.scene->isIdle());
    // The tick passes the same pair that the timer was added with, so the timer is exactly due:
    // reaching the time is enough, it need not be passed.
    h.scene->blockingTimers().tick({ 0.5, 1.0 });
    EXPECT_TRUE(fired);
    EXPECT_TRUE(h.scene->acceptsInput());

    // A refused input event does not reach the children.
    for (const uint32_t bit : { Client::kLoginSent, Client::kReconnecting }) {
        h.client->setFlags(bit);
        EXPECT_FALSE(h.scene->acceptsInput());
        EXPECT_FALSE(h.scene->acceptEvent(std::make_shared<zek::event::InputEvent>()));
        // Clearing the bit before the next round makes each of the two bits refuse the input by
        // itself.
        h.client->clearFlags(bit);
    }
    EXPECT_TRUE(h.scene->acceptsInput());
}

TEST(GameSight, TheConnectionCheckCountsTheClientsBusyQueryUntilItIsIdle)
{
    SceneHarness h;
    h.show();
    h.context->web->busy = true;
    EXPECT_FALSE(h.scene->isClientBusy()); // without the check only login and reconnection count
    // The scene is not ready although isClientBusy has just said false, so the two questions do
    // not have the same answer while a query runs.
    EXPECT_FALSE(h.scene->isReadyToShow());
    h.scene->setConnectionCheck();
    EXPECT_TRUE(h.scene->isClientBusy());
    // An update during the query must keep the flag. Only the update after the query has ended
    // drops it, so the check ends by itself and has to be set again for another wait.
    h.scene->onUpdate(h.context);
    EXPECT_NE(h.scene->sceneFlags() & kren::sight::Sight::connectionCheckFlag, 0u);
    h.context->web->busy = false;
    h.scene->onUpdate(h.context);
    EXPECT_EQ(h.scene->sceneFlags() & kren::sight::Sight::connectionCheckFlag, 0u);
    EXPECT_TRUE(h.scene->isReadyToShow());
}

TEST(GameSight, TheSceneTicksBothListsWithTheFrameTime)
{
    SceneHarness h;
    std::vector<std::string> order;
    // The plain timer is added first but must fire second, which shows that the blocking list is
    // ticked before the plain one whatever the order of adding.
    h.scene->timers().addTimer({ 0.0, 1.0 }, [&] { order.push_back("plain"); });
    h.scene->blockingTimers().addTimer({ 0.0, 1.0 }, [&] { order.push_back("blocking"); });
    h.scene->onUpdate(h.context);
    EXPECT_EQ(order, (std::vector<std::string> { "blocking", "plain" }));
}

TEST(GameSight, GameRequestsHoldTheNoticesUntilCancelled)
{
    SceneHarness h;
    // Every way of asking for a game must behave alike: one "requested" hook and the three hold
    // bits 0x08, 0x10 and 0x20 set, together 0x38.
    const auto requests = std::vector<std::function<void()>> {
        [&] { h.scene->requestAreaGame(4); },
        [&] { h.scene->requestAreaGameInCurrentArea(); },
        [&] { h.scene->requestSetGame(4, "S-1", 77); },
        [&] { h.scene->requestDeskGame("D-1"); },
        [&] { h.scene->requestAreaGameMode1(4); },
    };
    for (const auto& request : requests) {
        request();
        EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "requested" });
        EXPECT_EQ(h.scene->sceneFlags() & 0x38u, 0x38u);
        // The cancel brings the bits back to 0, so one harness can serve all the requests without
        // the previous one showing through.
        h.scene->cancelMatchRequest();
        EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "cancelled" });
        EXPECT_EQ(h.scene->sceneFlags() & 0x38u, 0u);
    }
}

TEST(GameSight, ErrorEventsHideTheLoadingMarkClearTheLockAndReleaseThePopUpForRealErrors)
{
    struct Case {
        int32_t kind;
        int32_t code;
        bool stopShown;
        bool released;
        int32_t lockAfter;
    };
    // An event is a real error when its kind or its code is not 0; the first two rows set one of
    // them each. The stop dialog affects the lock alone: kind 3 with code 2 still releases the
    // pop-up while the count stays 2.
    const Case cases[] = {
        { 1, 0, false, true, 0 },
        { 0, 4, false, true, 0 },
        { 0, 0, false, false, 0 }, // no error: the pop-up stays held
        { 3, 2, true, true, 2 }, // after a stop dialog the lock stays as it is
        { 0, 0, true, false, 2 },
    };
    for (const Case& c : cases) {
        SceneHarness h;
        h.show();
        // Two locks are taken so that a final count of 0 proves a full clear; a single unlock
        // would leave 1.
        h.scene->lockInput();
        h.scene->lockInput();
        if (c.stopShown) {
            h.scene->setSceneFlags(kren::sight::Sight::stopDialogShownFlag);
        }
        h.context->getOption().developFlags = 0x7;
        auto& pop = h.context->overlays[0]->steps;
        auto& mark = h.context->overlays[2]->steps;
        // Showing the scene may already have recorded steps. Both lists are emptied through the
        // references, so what is read below comes from the event alone.
        pop.clear();
        mark.clear();
        h.scene->onEvent(std::make_shared<kren::event::ErrorEvent>(c.kind, c.code, 5, "m", "t"));
        EXPECT_EQ(mark, std::vector<std::string> { "hide now" });
        EXPECT_EQ(!pop.empty() && pop.back() == "release", c.released) << c.kind << " " << c.code;
        // The release also clears bit 0x2 of the develop flags, 0x7 becoming 0x5, and leaves the
        // other two bits alone.
        EXPECT_EQ(h.context->getOption().developFlags.load(), c.released ? 0x5u : 0x7u);
        EXPECT_EQ(h.scene->inputLockCount(), c.lockAfter);
    }
}

TEST(GameSight, OnlySomeClosedErrorDialogsReachTheHook)
{
    SceneHarness h;
    // The first two arguments stay the same and only the third varies. Codes 5 and 9 are the
    // neighbours just outside the accepted run from 6 to 8, and 1 is the neighbour of the accepted
    // 0.
    for (const int32_t code : { 0, 1, 5, 6, 7, 8, 9 }) {
        h.scene->onEvent(std::make_shared<kren::event::CloseErrorEvent>(1, 2, code, "", ""));
        const bool hooked = code == 0 || code == 6 || code == 7 || code == 8;
        EXPECT_EQ(h.scene->taken().size(), hooked ? 1u : 0u) << code;
    }
}

TEST(GameSight, OpenDialogRequestsOpenTheFeatureWindows)
{
    SceneHarness h;
    h.context->web->playerId = 900;
    h.scene->createUiManager();
    h.scene->createWindows();
    const auto open = [&](int32_t kind, std::string a) {
        h.scene->onEvent(std::make_shared<kren::event::OpenDialogEvent>(kind, std::move(a), "", ""));
    };
    ASSERT_TRUE(h.scene->profileWindow());
    // The mark is set beforehand so that opening the profile of user 1234 has to reset it;
    // otherwise the later check would pass without any work done.
    h.scene->profileWindow()->setOwnProfile(true);
    open(1, "x12"); // not a user id
    EXPECT_FALSE(h.scene->isModalOpen());
    open(1, "1234");
    EXPECT_TRUE(h.scene->profileWindow()->isOpenBitSet());
    EXPECT_FALSE(h.scene->profileWindow()->isOwnProfile());
    EXPECT_EQ(h.scene->profileWindow()->userId(), 1234u);
    EXPECT_TRUE(h.scene->isModalOpen());

    // The camera check does not open over another window.
    open(6, "");
    EXPECT_FALSE(h.scene->cameraCheckWindow()->isOpenBitSet());
    // The profile has to be closed before the camera check can open, and closing it must also end
    // the modal state.
    h.scene->profileWindow()->closeWindow();
    EXPECT_EQ(h.scene->taken(), std::vector<std::string> { "windowClosed" });
    EXPECT_FALSE(h.scene->isModalOpen());
    open(6, "");
    EXPECT_TRUE(h.scene->cameraCheckWindow()->isOpenBitSet());
    h.scene->cameraCheckWindow()->closeWindow();

    open(2, "");
    EXPECT_TRUE(h.scene->shopWindow()->isOpenBitSet());
    // The text is the target here and not a user: the window opens for the own player 900. An
    // empty text gives the target -1.
    open(8, "31");
    EXPECT_TRUE(h.scene->achievementWindow()->isOpenBitSet());
    EXPECT_EQ(h.scene->achievementWindow()->userId(), 900u);
    EXPECT_EQ(h.scene->achievementWindow()->target(), 31);
    open(8, "");
    EXPECT_EQ(h.scene->achievementWindow()->target(), -1);

    // Other kinds belong to the home screen.
    h.scene->shopWindow()->closeWindow();
    h.scene->achievementWindow()->closeWindow();
    h.scene->taken();
    for (const int32_t kind : { 3, 4, 5, 7, 9 }) {
        open(kind, "1");
    }
    EXPECT_FALSE(h.scene->isModalOpen());
}

TEST(GameSight, ThePlayerLevelWindowOpensForItsUser)
{
    SceneHarness h;
    h.scene->createUiManager();
    h.scene->createWindows();
    auto own = std::make_shared<kren::client::UserInfo>(55);
    // The player id matches the id of the stored record, both 55, which makes that record the own
    // one.
    h.context->web->playerId = 55;
    h.client->storeUserInfo(own, { 1, 0, 0 });
    // Opened for another player, it keeps that id and shows the own record.
    h.scene->openPlayerLevelWindow(std::make_shared<kren::client::UserInfo>(56));
    EXPECT_TRUE(h.scene->playerLevelWindow()->isOpenBitSet());
    EXPECT_EQ(h.scene->playerLevelWindow()->playerId(), 56);
    EXPECT_EQ(h.scene->playerLevelWindow()->user(), own);
    EXPECT_TRUE(h.scene->isModalOpen());
}

TEST(GameSight, ReleaseDropsTheWindowsAndTheUiManager)
{
    SceneHarness h;
    h.scene->createUiManager();
    h.scene->createWindows();
    // The six children are the UI manager and the five windows for profile, shop, camera check,
    // achievements and player level.
    EXPECT_EQ(h.scene->childCount(), 6u);
    // A weak pointer does not keep the window alive, so its expiry shows that the scene gave up
    // its share and that nobody else holds one.
    std::weak_ptr<kren::ui::Profile> profile = h.scene->profileWindow();
    h.scene->create();
    h.scene->dispose();
    EXPECT_EQ(h.scene->childCount(), 0u);
    EXPECT_FALSE(h.scene->getUiManager());
    EXPECT_TRUE(profile.expired());
}

TEST(GameSight, ScenesWithoutWindowsIgnoreTheOpeners)
{
    SceneHarness h;
    // createWindows was not called, so none of the openers has a window to work on. Each must
    // return quietly, the last one even with a null user.
    h.scene->openProfile(1, true);
    h.scene->openShop();
    h.scene->openCameraCheck();
    h.scene->openAchievementWindow(1, 2);
    h.scene->openPlayerLevelWindow(nullptr);
    EXPECT_FALSE(h.scene->isModalOpen());
}
