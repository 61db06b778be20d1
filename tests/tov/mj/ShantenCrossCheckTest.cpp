// The evaluator's minimum against a plain exhaustive reference, over random
// hands from a fixed seed (see ShantenCrossCheck.h), so a reading the
// division's pruning loses shows up here.

#include "ShantenCrossCheck.h"

#include "tov/mj/Shanten.h"

#include <gtest/gtest.h>

#include <random>

using namespace tov::mj;
using namespace qvtest::shanten;
using qvtest::ScriptedSeat;

// The random cross-checks run a seeded subset here, small enough for the
// sanitized builds; the slow label runs each whole set from a release build
// (tests/tov/slow/ShantenCrossCheckFullTest.cpp).

TEST(ShantenCrossCheck, ConcealedHandsMatchTheReference)
{
    // The one-suit walls make plenty of ready hands, so the ready paths ran.
    EXPECT_GT(checkConcealedHands(20240607u, 0.2), 60);
}

TEST(ShantenCrossCheck, OpenHandsMatchTheRegularReference)
{
    std::mt19937 random(977u);
    ScriptedSeat seat;
    seat.groups.emplace_back(Tiles("7z7z7z"), parseTile("7z"));
    Shanten evaluator(seat);
    for (const Wall& wall : walls()) {
        for (std::size_t size : { 10u, 11u, 7u, 8u }) {
            for (int i = 0; i < 400; ++i) {
                Tiles hand = deal(wall.tiles, size, random);
                ASSERT_EQ(evaluator.count(hand), reference(hand, false)) << hand.toString();
                EXPECT_TRUE(evaluator.riichiDiscards().empty());
            }
        }
    }
}

TEST(ShantenCrossCheck, RiichiDiscardsLeaveReadyHands)
{
    EXPECT_GT(checkRiichiDiscards(31337u, 0.2), 100);
}

TEST(ShantenCrossCheck, SkippingHopelessDivisionsChangesNoResult)
{
    EXPECT_EQ(checkSkippingHopelessDivisions(4242u, 0.125), 844);
}

TEST(ShantenCrossCheck, FastPathsMatchTheFullEnumerationOnEverySeat)
{
    const FastPathRun run = compareFastPathsOnEverySeat(20261226u, 1.0 / 12);
    EXPECT_EQ(run.hands, 1692);
    EXPECT_GT(run.fourOfAKind, 20);
    EXPECT_GT(run.ready, 150);
}

TEST(ShantenCrossCheck, ReadyHandsMatchTheFullEnumerationOnEverySeat)
{
    const ReadyRun run = compareReadyHands(20261228u, 0.1);
    SCOPED_TRACE(::testing::Message() << run);
    EXPECT_EQ(run.hands, 3600);
    // About half are ready or complete, and every rare reading was met.
    EXPECT_GT(run.ready + run.complete, run.hands * 2 / 5);
    EXPECT_GT(run.complete, 400);
    EXPECT_GT(run.deadWait, 20);
    EXPECT_GT(run.withDiscards, 500);
    EXPECT_GT(run.narrowedKanKinds, 500);
    EXPECT_GT(run.fourOfAKind, 400);
    EXPECT_GT(run.sevenPairs, 20);
    EXPECT_GT(run.thirteenOrphans, 20);
}

// Hands the suit tables do not cover take the division as before; hands at
// the tables' edges take the tables. Either way the results are those of the
// full enumeration.
TEST(ShantenCrossCheck, HandsPastTheTablesMatchTheFullEnumeration)
{
    const char* hands[] = {
        "1m1m1m1m1m2m3m4m5m6m7m8m9m", // a kind five times
        "xx1m2m3m4p5p6p7s8s9s1z1z2z", // a hidden tile
        "xxxxxx1m1m1m9p1s4s7s1z3z5z",
        "1m2m3m4m5m6m7m8m9m1p2p3p4p5p6p", // fifteen tiles
        "1m1m1m2m2m2m3m3m3m4m4m4m5m5m5m6m6m6m", // eighteen
        "1s1s1s2s3s4s5s6s7s8s9s9s9s9s", // fourteen of one suit
        "2p2p2p2p3p3p3p3p4p4p4p4p5p5p", // four of a kind, one suit
        "1m9m1p9p1s9s1z2z3z4z5z6z7z7z", // thirteen orphans, complete
        "1m1m2m2m3m3m4p4p5p5p6s6s7z7z", // seven pairs, complete
        "5M5M5M7m8m9m2p3p4p7s8s1z1z", // red records only
        "", // nothing at all
    };
    ScriptedSeat seat;
    seat.rules.setRedFives(3, 5);
    Shanten plain(seat);
    EveryDivision every(seat);
    for (const char* text : hands) {
        const Tiles hand(text);
        ASSERT_EQ(plain.count(hand), every.count(hand)) << text;
        EXPECT_EQ(plain.flags(), every.flags()) << text;
        EXPECT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString()) << text;
        EXPECT_EQ(plain.kanKinds().toString(), every.kanKinds().toString()) << text;
        EXPECT_EQ(plain.tiles().toString(), every.tiles().toString()) << text;
    }
}
