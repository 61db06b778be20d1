#include "tov/mj/AgariResult.h"
#include "tov/mj/Player.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tov::mj;

namespace {

Mentsu group(const char* tiles, const char* called = nullptr)
{
    return Mentsu(Tiles(tiles), called != nullptr ? parseTile(called) : nullptr);
}

} // namespace

TEST(AgariResult, AddYaku)
{
    AgariResult result;
    EXPECT_THROW(result.addYaku(41), std::out_of_range);
    EXPECT_THROW(result.addYaku(-1), std::out_of_range);

    result.addYaku(Yaku::Riichi);
    result.addYaku(Yaku::AllSimples);
    result.addYaku(Yaku::Yakuman); // never credited
    EXPECT_EQ(result.han, 2);
    EXPECT_FALSE(result.isYakuman());

    result.disabledYaku = 1ull << static_cast<int>(Yaku::Pinfu);
    result.addYaku(Yaku::Pinfu);
    EXPECT_EQ(result.han, 2);

    // The first yakuman drops the ordinary yaku; later ordinary rows are ignored.
    result.dora = 3;
    result.addYaku(Yaku::BigFourWinds);
    EXPECT_TRUE(result.isYakuman());
    EXPECT_EQ(result.han, 2);
    EXPECT_EQ(result.hanOf(Yaku::Riichi), 0);
    EXPECT_EQ(result.dora, 0);
    result.addYaku(Yaku::FullFlush);
    result.addYaku(Yaku::AllHonors);
    EXPECT_EQ(result.han, 3);
    EXPECT_EQ(result.hanOf(Yaku::FullFlush), 0);
}

TEST(AgariResult, OpenHandsUseTheOpenColumn)
{
    AgariResult result;
    result.groups.push_back(group("1m2m3m", "1m"));
    result.addYaku(Yaku::Riichi); // 0 when open
    result.addYaku(Yaku::FullFlush); // 5 when open
    result.addYaku(Yaku::NineGates); // 0 when open: no yakuman
    EXPECT_EQ(result.han, 5);
    EXPECT_FALSE(result.isYakuman());
}

TEST(AgariResult, ReEvaluationStartsFromNothing)
{
    Player seat;
    AgariResult result;
    result.evaluate(seat); // no groups: thirteen orphans
    ASSERT_TRUE(result.isYakuman());
    ASSERT_EQ(result.limitName, "役満");

    // The same result read as an ordinary hand is no longer a yakuman.
    result.groups = { group("2m2m"), group("2m3m4m"), group("5p6p7p"), group("3s4s5s"), group("6s7s8s") };
    result.groups.back().setWinning(parseTile("8s"), true);
    result.winningTile = parseTile("8s");
    result.evaluate(seat);
    EXPECT_FALSE(result.isYakuman());
    EXPECT_EQ(result.hanOf(Yaku::AllSimples), 1);
    EXPECT_EQ(result.hanOf(Yaku::Pinfu), 1);
    // A seat without a game has no rules, so no row is disabled.
    EXPECT_EQ(result.hanOf(Yaku::PlainGroups), 1);
    EXPECT_EQ(result.han, 3);
    EXPECT_EQ(result.fu, 30);
    EXPECT_EQ(result.points.toString(), "3840");
    EXPECT_EQ(result.limitName, "");

    result.clear();
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(result.points.toString(), "0");
    EXPECT_FALSE(result.hasYaku());
}

// A result built by hand gets its fu from its own groups: a concealed
// terminal triplet 8, a dragon pair 2, on 30 for a concealed ron.
TEST(AgariResult, EvaluationCountsTheGroupsFu)
{
    Player seat;
    AgariResult result;
    result.groups = { group("5z5z"), group("1m1m1m"), group("2p3p4p"), group("5s6s7s"), group("2s3s4s") };
    result.groups.back().setWinning(parseTile("4s"), true);
    result.winningTile = parseTile("4s");
    result.evaluate(seat);
    EXPECT_EQ(result.rawFu, 40);
    EXPECT_EQ(result.fu, 40);

    // The limit step alone, on the yaku already credited, reads the same fu and points.
    AgariResult limited = result;
    limited.fu = limited.rawFu = 0;
    limited.points = tov::Bignum(0);
    limited.limitName = "-";
    limited.applyLimit(seat);
    EXPECT_EQ(limited.rawFu, 40);
    EXPECT_EQ(limited.fu, 40);
    EXPECT_EQ(limited.points, result.points);
    EXPECT_EQ(limited.limitName, result.limitName);
}

TEST(AgariResult, BestReadingOrder)
{
    struct Side {
        bool yakuman;
        int han;
        int dora;
        int rawFu;
    };
    struct Case {
        Side best;
        Side candidate;
        bool worse;
    };
    const Case cases[] = {
        { { false, 13, 0, 40 }, { true, 1, 0, 0 }, true }, // any yakuman beats han
        { { true, 1, 0, 0 }, { true, 2, 0, 0 }, true },
        { { true, 2, 0, 0 }, { true, 1, 0, 0 }, false },
        { { false, 2, 0, 50 }, { false, 1, 2, 30 }, true }, // dora count with han
        { { false, 3, 0, 30 }, { false, 3, 0, 40 }, true }, // then raw fu
        { { false, 3, 0, 40 }, { false, 3, 0, 40 }, false }, // ties keep the best
        { { false, 3, 0, 40 }, { false, 2, 0, 110 }, false },
    };
    for (const Case& c : cases) {
        auto make = [](const Side& side) {
            AgariResult r;
            r.flags = side.yakuman ? AgariResult::kYakumanFlag : 0;
            r.han = side.han;
            r.dora = side.dora;
            r.rawFu = side.rawFu;
            return r;
        };
        EXPECT_EQ(make(c.best).isWorseThan(make(c.candidate)), c.worse)
            << c.best.han << "/" << c.candidate.han;
    }
}

TEST(Yaku, TableHasFortyOneRows)
{
    EXPECT_EQ(yakuRow(Yaku::Riichi).name, "リーチ");
    EXPECT_EQ(yakuRow(Yaku::Yakuman).name, "役満");
    EXPECT_EQ(yakuRow(Yaku::PlainGroups).name, "八八一和了");
    EXPECT_EQ(yakuRow(Yaku::BigFourWinds).closedHan, 2);
    EXPECT_THROW(yakuRow(kYakuCount), std::out_of_range);
    EXPECT_FALSE(isYakumanRow(25));
    EXPECT_TRUE(isYakumanRow(26));
    EXPECT_TRUE(isYakumanRow(39));
    EXPECT_FALSE(isYakumanRow(40));
}
