// The wait kinds read from a hand's counts against the evaluator's full
// walk of its divisions.

#include "ReadyHeavyHands.h"
#include "ScriptedSeat.h"
#include "ShantenCrossCheck.h"

#include "tov/mj/ReadyWaits.h"
#include "tov/mj/SuitShapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

using namespace tov::mj;
using qvtest::ReadyHeavyHands;
using qvtest::ScriptedSeat;
using qvtest::shanten::EveryDivision;

namespace {

struct Read {
    bool read = false;
    std::uint64_t kinds = 0;
};

Read waitKinds(const Tiles& hand)
{
    std::array<std::uint8_t, Tile::kFaceKinds> counts {};
    std::array<std::uint32_t, 3> keys {};
    for (const Tile* t : hand) {
        const int kind = t->kind();
        ++counts[static_cast<std::size_t>(kind)];
        if (kind < 3 * SuitShapes::kNumbers) {
            keys[static_cast<std::size_t>(kind / SuitShapes::kNumbers)]
                += SuitShapes::kKeySteps[static_cast<std::size_t>(kind % SuitShapes::kNumbers)];
        }
    }
    Read r;
    r.read = ReadyWaits::instance().waitKinds(
        counts.data(), keys.data(), static_cast<int>(hand.size()), r.kinds);
    return r;
}

std::string kindsText(std::uint64_t kinds)
{
    Tiles tiles;
    for (int k = 0; k < Tile::kFaceKinds; ++k) {
        if (((kinds >> k) & 1) != 0) {
            tiles.add(kindRecord(k));
        }
    }
    return tiles.toString();
}

} // namespace

TEST(ReadyWaits, ReadsTheWaitsOfTheUsualShapes)
{
    struct Case {
        const char* hand;
        const char* waits;
    };
    const Case cases[] = {
        { "2m3m4m5m6m7m8m1p1p1p", "2m5m8m" }, // three-sided
        { "1m2m3m5p5p7s7s", "5p7s" }, // two pairs
        { "1m2m3m4p6p7z7z", "5p" }, // the middle of a gap
        { "1m2m7z7z", "3m" }, // an end
        { "1m2m3m4m", "1m4m" }, // a lone tile at either end of a run
        { "5m5m5m5m", "5m" }, // the fifth copy, which the seat finds dead
        { "1z", "1z" }, // one tile
        { "1m2m4p5s", "" }, // not ready
        // Every group placed and two in a row over: the two are read as a
        // shape, not as a lone tile after discarding the other.
        { "1m2m3m4m5m6m7m8m9m5p6p", "4p7p" },
        // Either of two lone tiles may be the discard.
        { "1m2m3m4m5m6m7m8m9m1p5s", "1p5s" },
        // After either discard: the pair and a run's two, or one lone tile.
        { "1m1m2m3m5p6p7p9s", "1m4m9s" },
    };
    for (const Case& c : cases) {
        const Read r = waitKinds(Tiles(c.hand));
        ASSERT_TRUE(r.read) << c.hand;
        EXPECT_EQ(kindsText(r.kinds), c.waits) << c.hand;
    }
}

TEST(ReadyWaits, LeavesLargeSuitsAndWholeGroupsToTheDivisions)
{
    for (const char* hand : { "1m1m1m2m3m4m5m6m7m8m9m9m9m", "1m2m3m4m5m6m7m8m9m1m", "1m2m3m4p5p6p" }) {
        EXPECT_FALSE(waitKinds(Tiles(hand)).read) << hand;
    }
}

// On a seat where one kind alone is live (with enough copies that the hand
// never holds them all), the full walk sets the live-wait flag exactly when
// that kind is among the waits. An open seat, so the regular form alone counts.
TEST(ReadyWaits, EachKindIsAWaitExactlyWhenItAloneSetsTheFlag)
{
    ReadyHeavyHands maker(20261228u);
    ScriptedSeat seat;
    seat.groups.emplace_back(Tiles("7z7z7z"), parseTile("7z"));
    EveryDivision every(seat);
    const auto onlyLive = [&](int live) {
        for (int k = 0; k < Tile::kFaceKinds; ++k) {
            seat.rules.setTileCount(kindRecord(k), k == live ? 8 : 0);
            seat.rules.setTileCount(kindRecord(k, true), 0);
        }
    };
    int checked = 0;
    for (std::size_t size : { 1u, 2u, 4u, 5u, 7u, 8u, 10u, 11u, 13u, 14u }) {
        for (int i = 0; i < 40; ++i) {
            const Tiles hand = maker.next(size);
            onlyLive(-1);
            if (every.count(hand) != 0) {
                continue;
            }
            const Read r = waitKinds(hand);
            if (!r.read) {
                continue; // a suit past the table
            }
            ++checked;
            for (int k = 0; k < Tile::kFaceKinds; ++k) {
                onlyLive(k);
                every.count(hand);
                ASSERT_EQ(every.hasLiveWaitFlag(), ((r.kinds >> k) & 1) != 0)
                    << hand.toString() << " with " << kindRecord(k)->text()
                    << " alone live: " << kindsText(r.kinds);
            }
        }
    }
    EXPECT_GT(checked, 100);
}
