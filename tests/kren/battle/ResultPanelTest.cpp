#include "BattleUiFixture.h"

#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/event/OnlineUserEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using kren::battle::Result;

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
        Result result(t.table.level.get(), Result::kindDraw);
        EXPECT_EQ(t.table.level->taken(), std::vector<std::uint32_t> { Result::soundMade });
    }
    EXPECT_EQ(t.table.level->taken(), std::vector<std::uint32_t> { Result::soundClosed });
    {
        Result result(t.table.level.get(), Result::kindWin);
        result.setSuppressed(true);
        t.table.level->taken();
    }
    EXPECT_TRUE(t.table.level->taken().empty()) << "a minimised panel closes silently";
}

TEST(ResultPanelTest, HandResultReleasesTheHeldScoresOnce)
{
    ResultTable t;
    for (const std::int32_t kind : { Result::kindWin, Result::kindDraw }) {
        t.table.host->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
        Result result(t.table.level.get(), kind);
        result.update(0.016);
        EXPECT_FALSE(t.table.host->holdsScores()) << kind;
        t.table.host->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
        result.update(0.016);
        EXPECT_TRUE(t.table.host->holdsScores()) << "once per panel";
    }
    t.table.host->setBattleFlag(kren::battle::BattleSight::betweenHandsFlag);
    Result standings(t.table.level.get(), Result::kindGameEnd);
    standings.update(0.016);
    EXPECT_TRUE(t.table.host->holdsScores()) << "the final standings keep the scores held";
}

TEST(ResultPanelTest, OfflineUsersAreMarkedDisconnectedButNotMembers)
{
    ResultTable t;
    Result result(t.table.level.get(), Result::kindGameEnd);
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
    t.table.level->closeLevel();
    Result result(t.table.level.get(), Result::kindGameEnd);
    result.onEvent(std::make_shared<kren::event::OnlineUserEvent>(
        std::set<std::uint32_t> {}, std::set<std::uint32_t> { 101 }));
    EXPECT_FALSE(t.player(1)->isDisconnected());
}

TEST(ResultPanelTest, ReconnectionBringsTheStatusRequestForward)
{
    Result result(nullptr, Result::kindGameEnd);
    result.resetStatusTimer(true);
    EXPECT_DOUBLE_EQ(result.statusTimer(), 0.2);
    result.update(0.1);
    EXPECT_NEAR(result.statusTimer(), 0.1, 1e-9);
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

} // namespace
