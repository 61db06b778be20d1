// The evaluator's minimum against a plain exhaustive reference, over random
// hands from a fixed seed (see ShantenCrossCheck.h), so a reading the
// division's pruning loses shows up here.

#include "ShantenCrossCheck.h"

#include "tov/mj/Shanten.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tov::mj;
using namespace qvtest::shanten;
using qvtest::ReadyHeavyHands;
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

// Suits with several covers: one that leaves nothing over is read as one
// cover placing the triplets all its covers place; a suit of more than
// nine tiles is searched; honours held three and four times. The results
// are those of the full enumeration on a concealed seat, an open one and a
// seat on which some waits are dead.
TEST(ShantenCrossCheck, SuitsWithSeveralCoversMatchTheFullEnumeration)
{
    const char* hands[] = {
        "1m1m1m2m2m2m3m3m3m4p5p9s9s", // triplets or runs, a two-sided wait
        "1m1m1m2m2m2m3m3m3m4p5p6p9s9s", // the same, complete
        "1m1m1m2m2m2m3m3m3m4m9s9s9s", // the suit leaves one over
        "3m3m3m4m4m4m5m5m5m7p8p1z1z",
        "2s2s2s3s3s3s4s4s4s5s5s1z1z", // eleven of one suit
        "1p1p1p1p2p3p4p5p6p7p7p7p8p9p", // fourteen of one suit
        "1m1m1m2m3m4m5m6m7m8m9m9m9m", // thirteen of one suit, nine waits
        "5s5s5s6s6s6s7s7s7s2z2z2z4m4m", // complete with an honour triplet
        "1z1z1z2z2z2z3z3z3z4z4z5m6m", // honours that leave nothing over
        "1z1z1z1z2z2z2z3z3z3z5m6m7m8m", // an honour held four times
        "6m6m6m7m7m7m8m8m8m1s1s1s5z", // a lone wait
        "2p3p4p4p4p5p6p6p6p7p7p1s1s1s", // a suit with several leftovers
        "1m2m3m1m2m3m1m2m3m4p4p4p6p6p", // runs or triplets, complete
        "6m6m6m7m7m7m8m8m8m9m9m9m1z1z", // twelve of one suit leave nothing over
        "6s6s6s7s7s7s8s8s8s9s9s9s2z",
    };
    for (const bool open : { false, true }) {
        for (const bool deadWaits : { false, true }) {
            ScriptedSeat seat;
            if (open) {
                seat.groups.emplace_back(Tiles("7z7z7z"), parseTile("7z"));
            }
            if (deadWaits) {
                for (const char* kind : { "6p", "3p", "4m", "9m", "7p" }) {
                    seat.rules.setTileCount(parseTile(kind), 2);
                }
            }
            Shanten plain(seat);
            EveryDivision every(seat);
            for (const char* text : hands) {
                const Tiles hand(text);
                SCOPED_TRACE(::testing::Message()
                    << text << (open ? " open" : "") << (deadWaits ? " dead waits" : ""));
                ASSERT_EQ(plain.count(hand), every.count(hand));
                EXPECT_EQ(plain.flags(), every.flags());
                EXPECT_EQ(plain.riichiDiscards().toString(), every.riichiDiscards().toString());
                EXPECT_EQ(plain.kanKinds().toString(), every.kanKinds().toString());
            }
        }
    }
}

// A ready hand's riichi discards and kan kinds are read when first asked
// for: asked in either order, twice, or not at all before the next count,
// each count's results are still its own hand's, as the full enumeration
// gives them, and the flag is known before they are asked for.
TEST(ShantenCrossCheck, ResultsAskedForLateAreTheCountsOwn)
{
    for (const bool open : { false, true }) {
        ScriptedSeat seat;
        seat.rules.setTileCount(parseTile("5m"), 2); // some waits are dead
        if (open) {
            seat.groups.emplace_back(Tiles("7z7z7z"), parseTile("7z"));
        }
        Shanten plain(seat);
        EveryDivision every(seat);
        ReadyHeavyHands maker(open ? 88u : 77u);
        int readLate = 0;
        for (int i = 0; i < 600; ++i) {
            const Tiles hand = maker.next((open ? 10u : 13u) + static_cast<std::size_t>(i % 2));
            const int expected = every.count(hand);
            ASSERT_EQ(plain.count(hand), expected) << hand.toString();
            EXPECT_EQ(plain.flags(), every.flags()) << hand.toString();
            const std::string riichi = every.riichiDiscards().toString();
            const std::string kan = every.kanKinds().toString();
            switch (i % 3) {
            case 0: // the next count comes first
                break;
            case 1:
                EXPECT_EQ(plain.kanKinds().toString(), kan) << hand.toString();
                EXPECT_EQ(plain.riichiDiscards().toString(), riichi) << hand.toString();
                break;
            default:
                EXPECT_EQ(plain.riichiDiscards().toString(), riichi) << hand.toString();
                EXPECT_EQ(plain.kanKinds().toString(), kan) << hand.toString();
                EXPECT_EQ(plain.riichiDiscards().toString(), riichi) << hand.toString();
                break;
            }
            ASSERT_FALSE(HasFailure());
            readLate += expected <= 0 && i % 3 != 0 ? 1 : 0;
        }
        EXPECT_GT(readLate, 150);
    }
}
