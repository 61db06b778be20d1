/*
 * Exercises the life of a result panel: its sounds, its hold on the scores, the events and clicks
 * it accepts, its status timer and its removal. Some tests build a Result directly, on the
 * fixture's level or on none, and drive it with update() and onEvent(); others use the level's
 * show and remove calls and send clicks through the level. Effects are read from what the fixture
 * records, such as sounds, battle flags, the input lock and sent answers. Because those records
 * are shared within a test, they are emptied or set again between steps.
 */
#include "BattleUiFixture.h"

#include "kren/battle/CameraPanel.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/event/Event.h"
#include "kren/event/OnlineUserEvent.h"
#include "tov/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

using kren::battle::Result;

// A set-up level with four players whose user ids are 100 plus the seat. Seat 3 has the account
// kind "member" and the others "user", a difference the online state test depends on. The setup's
// sounds are cleared at the end of the constructor.
struct ResultTable {
    ResultTable()
    {
        table.level->setup();
        for (const std::int32_t seat : { 0, 1, 2, 3 }) {
            auto player = std::make_shared<kren::battle::Player>(table.host, seat);
            player->setUserId(100 + static_cast<std::uint32_t>(seat));
            player->setAccountKind(seat == 3 ? "member" : "user");
            static_cast<krentest::FakeBattleSight&>(*table.host).players[seat] = player;
        }
        table.level->taken();
    }
    std::shared_ptr<kren::battle::Player> player(std::int32_t seat)
    {
        return static_cast<krentest::FakeBattleSight&>(*table.host).players.at(seat);
    }

    krentest::BattleUiTable table;
};

TEST(ResultPanelTest, SoundsWhenMadeAndWhenClosedUnlessMinimised)
{
    ResultTable t;
    {
        // The inner block ends the panel's life, since the closing sound comes from its
        // destructor. Reading the record inside and after the block separates the two sounds.
        Result result(t.table.level.get(), Result::kindDraw);
        EXPECT_EQ(t.table.level->taken(), std::vector<std::uint32_t> { Result::soundMade });
    }
    EXPECT_EQ(t.table.level->taken(), std::vector<std::uint32_t> { Result::soundClosed });
    {
        Result result(t.table.level.get(), Result::kindWin);
        result.setSuppressed(true);
        // Takes the opening sound out of the record, so that the empty record below speaks for the
        // destructor alone.
        t.table.level->taken();
    }
    EXPECT_TRUE(t.table.level->taken().empty()) << "a minimised panel closes silently";
}

TEST(ResultPanelTest, HandResultHoldsTheScoresUntilItsTitleHasEnteredThenReleasesThemOnce)
{
    ResultTable t;
    for (const std::int32_t kind : { Result::kindWin, Result::kindDraw }) {
        // Setting the flag makes the host hold the scores. It is set anew for each kind because
        // the panel of the round before has cleared it.
        t.table.host->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
        Result result(t.table.level.get(), kind);
        const auto group = t.table.level->findGroup(kind == Result::kindWin ? 59538644 : 1108590160);
        ASSERT_TRUE(group);
        const auto title = group->findObject(206111098);
        ASSERT_TRUE(title) << kind;
        result.update(0.016);
        EXPECT_TRUE(t.table.host->holdsScores()) << "the title is still entering: " << kind;
        // Ending the title's clip does not release the scores by itself; the panel notices it in
        // the next update. That is why an update stands on both sides of this step.
        krentest::BattleUiTable::finishClip(title);
        result.update(0.016);
        EXPECT_FALSE(t.table.host->holdsScores()) << kind;
        // The hold is set a second time with the title already in place. The next update must
        // leave it alone, or a later hold would be lost to a panel that has done its part.
        t.table.host->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
        result.update(0.016);
        EXPECT_TRUE(t.table.host->holdsScores()) << "once per panel";
    }
    t.table.host->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
    Result standings(t.table.level.get(), Result::kindGameEnd);
    krentest::BattleUiTable::finishClip(t.table.level->findGroup(1108590160)->findObject(206111098));
    standings.update(0.016);
    EXPECT_TRUE(t.table.host->holdsScores()) << "the final standings keep the scores held";
}

TEST(ResultPanelTest, OfflineUsersAreMarkedDisconnectedButNotMembers)
{
    ResultTable t;
    Result result(t.table.level.get(), Result::kindGameEnd);
    // The first set is online, the second offline. User 999 sits at no seat and must be passed
    // over, and user 103 is the member of seat 3. That leaves 101 as the one player to be marked.
    result.onEvent(std::make_shared<kren::event::OnlineUserEvent>(
        std::set<std::uint32_t> { 100 }, std::set<std::uint32_t> { 101, 103, 999 }));
    EXPECT_FALSE(t.player(0)->isDisconnected());
    EXPECT_TRUE(t.player(1)->isDisconnected());
    EXPECT_FALSE(t.player(2)->isDisconnected());
    EXPECT_FALSE(t.player(3)->isDisconnected()) << "members keep their state";

    Result hand(t.table.level.get(), Result::kindWin);
    hand.onEvent(std::make_shared<kren::event::OnlineUserEvent>(
        std::set<std::uint32_t> {}, std::set<std::uint32_t> { 102 }));
    EXPECT_FALSE(t.player(2)->isDisconnected()) << "only the final standings follow the online state";
}

TEST(ResultPanelTest, EventsWaitForTheOpenLevel)
{
    ResultTable t;
    // With the level closed, the event that marks user 101 in the test before has no effect.
    t.table.level->closeLevel();
    Result result(t.table.level.get(), Result::kindGameEnd);
    result.onEvent(std::make_shared<kren::event::OnlineUserEvent>(
        std::set<std::uint32_t> {}, std::set<std::uint32_t> { 101 }));
    EXPECT_FALSE(t.player(1)->isDisconnected());
}

TEST(ResultPanelTest, ReconnectionBringsTheStatusRequestForward)
{
    // Without a level there is nothing to draw on or to ask, but the timer still has to run, so
    // update() must cope with a null level.
    Result result(nullptr, Result::kindGameEnd);
    result.resetStatusTimer(true);
    EXPECT_DOUBLE_EQ(result.statusTimer(), 0.2);
    result.update(0.1);
    EXPECT_NEAR(result.statusTimer(), 0.1, 1e-9);
    // The timer goes from 0.2 to 0.1 and then below zero. It is set to the full 10 s afterwards,
    // without taking off the 0.05 s of overshoot.
    result.update(0.15);
    EXPECT_DOUBLE_EQ(result.statusTimer(), 10.0) << "asked, and the next request in 10 s";

    Result hand(nullptr, Result::kindWin);
    hand.resetStatusTimer(false);
    EXPECT_DOUBLE_EQ(hand.statusTimer(), 0.0) << "hand results poll nothing";
}

TEST(ResultPanelTest, GameAlreadyRunningWithoutNextGameButtonReleasesTheInputLock)
{
    ResultTable t;
    Result result(t.table.level.get(), Result::kindGameEnd);
    t.table.host->lockInput();
    ASSERT_TRUE(t.table.host->isInputLocked());
    // No refreshed own record has arrived, so there is no next-game button and nothing to ask
    // again. The lock has to go at the first answer, or the player would be left without input.
    result.onAlreadyPlaying("alreadyplayinggame");
    EXPECT_FALSE(t.table.host->isInputLocked());
}

TEST(ResultPanelTest, LevelSkipClickBeforeTheFinishMessageDoesNothing)
{
    ResultTable t;
    Result result(t.table.level.get(), Result::kindGameEnd);
    EXPECT_FALSE(result.isLevelDisplayDone()) << "not before the finish message";
    result.onClick(nullptr);
    EXPECT_FALSE(result.isLevelDisplayDone());
}

// Compares addresses among the level's children, so a result that is merely still held by a test
// does not count. A null result gives false.
bool isChild(const krentest::BattleUiTable& table, const std::shared_ptr<Result>& result)
{
    return result && table.level->findChild([&](const std::shared_ptr<zek::framework::Component>& c) {
        return c.get() == result.get();
    }) != nullptr;
}

void click(krentest::BattleUiTable& table, const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
    event->node = object;
    table.level->onEvent(event);
}

TEST(ResultPanelTest, TheLevelMakesEachKindAsAChildAndReplacesTheLastOne)
{
    ResultTable t;
    auto& level = *t.table.level;
    level.showDrawResult();
    // The test keeps its own reference to the replaced panel, so that its address stays valid for
    // the child check after the switch.
    const std::shared_ptr<Result> draw = level.result();
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->kind(), Result::kindDraw);
    EXPECT_TRUE(isChild(t.table, draw));

    tov::Command command;
    // One argument without points, fu or yaku is enough for a win panel to be made.
    command.addArg("agari");
    level.showWinResult(command);
    const std::weak_ptr<Result> drawGone = draw;
    const std::shared_ptr<Result> win = level.result();
    ASSERT_TRUE(win);
    EXPECT_EQ(win->kind(), Result::kindWin);
    EXPECT_FALSE(isChild(t.table, draw)) << "the earlier result node leaves the level";
    EXPECT_TRUE(isChild(t.table, win));

    // The null entry stands for a missing player and must not keep the standings from being made.
    level.showFinalResult({ t.player(0), nullptr, t.player(2) });
    ASSERT_TRUE(level.result());
    EXPECT_EQ(level.result()->kind(), Result::kindGameEnd);
    EXPECT_FALSE(isChild(t.table, win));

    const std::shared_ptr<Result> standings = level.result();
    level.removeResult();
    EXPECT_FALSE(level.result());
    EXPECT_FALSE(isChild(t.table, standings));
    // Removing when no result is left has to be harmless, since the hand end and a teardown can
    // both ask for it.
    level.removeResult();
    level.onPointsAdded(t.player(1), tov::Bignum(1200)); // without a result node: nothing to reach
    EXPECT_FALSE(level.result());
}

TEST(ResultPanelTest, HandEndAndTeardownTakeTheResultAway)
{
    ResultTable t;
    t.table.level->showDrawResult();
    std::shared_ptr<Result> draw = t.table.level->result();
    t.table.level->onHandEnd();
    EXPECT_FALSE(t.table.level->result());
    EXPECT_FALSE(isChild(t.table, draw));
    draw.reset();

    t.table.level->showDrawResult();
    const std::shared_ptr<Result> kept = t.table.level->result();
    // Here the level goes while the panel is still its child. The test's reference keeps the panel
    // alive, so the update below runs after the level is gone and must not use an old pointer to
    // it.
    t.table.level->closeLevel();
    t.table.level.reset();
    kept->update(0.016);
    EXPECT_EQ(kept->kind(), Result::kindDraw) << "a result node held past its level no longer reaches it";
}

TEST(ResultPanelTest, AResultRemovedButStillHeldLetsGoOfTheLevel)
{
    ResultTable t;
    t.table.level->showDrawResult();
    std::shared_ptr<Result> held = t.table.level->result();
    t.table.level->removeResult();
    // Removal has to clear this flag as well as drop the panel, because a level left in result
    // mode would go on keeping clicks from its other parts.
    EXPECT_EQ(t.table.level->flags() & kren::battle::BattleUi::resultModeFlag, 0u)
        << "the level leaves result mode";
    t.table.level->closeLevel();
    t.table.level.reset();
    held->update(0.016);
    held.reset(); // its teardown must not reach the level that is gone
}

TEST(ResultPanelTest, ClicksWhileAResultIsShownGoToItOnly)
{
    ResultTable t;
    auto& level = *t.table.level;
    const auto toggleSwitch = t.table.object(225456331);
    ASSERT_TRUE(toggleSwitch);
    level.showDrawResult();
    // The same click is sent twice, with the result shown and after its removal, so the result is
    // the one thing that changes the outcome.
    click(t.table, toggleSwitch);
    EXPECT_FALSE(level.cameraPanel()->isOpen()) << "the camera switch is not reached under a result";
    level.removeResult();
    click(t.table, toggleSwitch);
    EXPECT_TRUE(level.cameraPanel()->isOpen());
}

TEST(ResultPanelTest, ConfirmingSendsYesAndLeavesTheResult)
{
    ResultTable t;
    auto& level = *t.table.level;
    level.showDrawResult();
    // The question is opened above the result, and the click goes to the panel's object through
    // the level. The answer 31 is searched for in the list, so other sent answers do not disturb
    // the check.
    level.showConfirmPanel(1390282253, 0);
    const auto panel = level.findLevelCluster(982434829);
    ASSERT_TRUE(panel && panel->object());
    click(t.table, panel->object());
    EXPECT_NE(std::find(t.table.host->sent.begin(), t.table.host->sent.end(), 31u), t.table.host->sent.end());
    ASSERT_TRUE(level.result());
    // Confirming marks the result as leaving, but the level still holds it at this moment.
    EXPECT_NE(level.result()->flags() & Result::leavingFlag, 0u);
}

TEST(ResultPanelTest, ReconnectionResetsTheStandingsStatusTimer)
{
    ResultTable t;
    auto& level = *t.table.level;
    level.showFinalResult({ t.player(0), t.player(1), t.player(2), t.player(3) });
    ASSERT_TRUE(level.result());
    // An update of no length is enough to make the first request due and set the timer to its long
    // interval. Without it the drop to 0.2 s or less could not be told from the starting value.
    level.result()->update(0.0);
    const double before = level.result()->statusTimer();
    ASSERT_GT(before, 0.2) << "the next status request is seconds away";
    level.onReconnected(true);
    EXPECT_LE(level.result()->statusTimer(), 0.2);
    EXPECT_TRUE(t.table.host->dialogs.empty()) << "a reconnected game asks no question";
}

} // namespace
