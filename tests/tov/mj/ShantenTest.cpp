#include "tov/mj/Shanten.h"

#include "ScriptedSeat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace tov::mj;
using qvtest::ScriptedSeat;

namespace {

const Tile* t(const char* text)
{
    return parseTile(text);
}

// Counts only seven pairs and thirteen orphans, to read their value on its own.
class PairsAndOrphansOnly : public Shanten {
public:
    using Shanten::Shanten;

protected:
    void onPartialsDone() override { }
};

} // namespace

TEST(Shanten, StartsEmpty)
{
    ScriptedSeat seat;
    Shanten evaluator(seat);
    EXPECT_EQ(evaluator.minimum(), INT_MAX);
    EXPECT_EQ(evaluator.flags(), 0u);
    EXPECT_EQ(evaluator.groupsNeeded(), 0u);
    EXPECT_TRUE(evaluator.riichiDiscards().empty());
    EXPECT_EQ(evaluator.count(Tiles()), 0);
}

TEST(Shanten, Counts)
{
    struct Case {
        const char* hand;
        int shanten;
    };
    const Case cases[] = {
        { "1m2m3m4p5p6p7s8s9s1z1z3m4m", 0 },
        { "1m2m3m4p5p6p7s8s9s1z1z3m4m9p", 0 },
        { "1m2m3m4p5p6p7s8s9s1z1z3m4m5m", -1 },
        { "1m2m3m3m4m5m5M6m7m8m9m9m9m5z", 0 }, // red fives count as plain
        { "1m9m1p9p1s9s1z2z3z4z5z6z7z", 0 },
        { "1m9m1p9p1s9s1z2z3z4z5z6z6z", 0 },
        { "1m9m1p9p1s9s1z2z3z4z5z6z7z7z", -1 },
        { "1m1m9m9m2p2p7p7p3s3s1z1z5z", 0 },
        { "1m1m9m9m2p2p7p7p3s3s1z1z5z5z", -1 },
        { "1m4m7m2p5p8p3s6s9s1z2z3z4z", 6 },
        { "1m4m7m2p5p8p3s6s9s2z3z5z6z", 6 },
        { "2m5m8m2p5p8p2s5s8s3z4z5z6z", 6 },
        { "2m2m2m3m3m", -1 }, // one group needed
        { "2m2m2m2m", 0 },
    };
    for (const Case& c : cases) {
        ScriptedSeat seat;
        Shanten evaluator(seat);
        EXPECT_EQ(evaluator.count(Tiles(c.hand)), c.shanten) << c.hand;
        EXPECT_EQ(evaluator.minimum(), c.shanten) << c.hand;
    }
}

TEST(Shanten, RiichiDiscardNeedsALiveWait)
{
    ScriptedSeat seat;
    Shanten evaluator(seat);
    EXPECT_EQ(evaluator.count(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m9p")), 0);
    EXPECT_TRUE(evaluator.hasLiveWaitFlag());
    EXPECT_EQ(evaluator.riichiDiscards().toString(), "9p");

    // With every 2m and 5m out of play the hand is still ready, but on nothing.
    seat.rules.setTileCount(t("2m"), 0);
    seat.rules.setTileCount(t("5m"), 0);
    EXPECT_EQ(evaluator.count(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m9p")), 0);
    EXPECT_FALSE(evaluator.hasLiveWaitFlag());
    EXPECT_TRUE(evaluator.riichiDiscards().empty());

    // One of them seen on the seat's own table is not enough to kill the wait.
    ScriptedSeat other;
    other.groups.emplace_back(Tiles("5m5m5m"), t("5m"));
    Shanten open(other);
    EXPECT_EQ(open.count(Tiles("1m2m3m4p5p6p1z1z3m4m9p")), 0);
    EXPECT_TRUE(open.hasLiveWaitFlag());
    EXPECT_TRUE(open.riichiDiscards().empty()); // never for an open hand
}

TEST(Shanten, ReadyOnlyOnOwnCopiesIsNotLive)
{
    ScriptedSeat seat;
    Shanten evaluator(seat);
    EXPECT_EQ(evaluator.count(Tiles("1m1m1m1m4p5p6p7s8s9s2z2z2z")), 0);
    EXPECT_FALSE(evaluator.hasLiveWaitFlag());

    // Fourteen tiles whose every ready reading waits on a dead kind.
    seat.rules.setTileCount(t("1z"), 1);
    EXPECT_EQ(evaluator.count(Tiles("1m1m1m1m4p5p6p7s8s9s2z2z2z1z")), 0);
    EXPECT_FALSE(evaluator.hasLiveWaitFlag());
    EXPECT_TRUE(evaluator.riichiDiscards().empty());

    // A complete hand always waits on something: nothing is left to wait on.
    seat.rules.setTileCount(t("1z"), 4);
    EXPECT_EQ(evaluator.count(Tiles("1m1m1m4p5p6p7s8s9s2z2z2z1z1z")), -1);
    EXPECT_TRUE(evaluator.hasLiveWaitFlag());
}

TEST(Shanten, RiichiDiscards)
{
    struct Case {
        const char* hand;
        const char* discards;
    };
    const Case cases[] = {
        { "1m9m1p9p1s9s1z2z3z4z5z6z7z5m", "5m" },
        { "1m9m1p9p1s9s1z2z3z4z5z6z1m5m", "5m" }, // the doubled 1m is kept: its pair is the wait
        { "1m9m1p9p1s9s1z2z3z4z5z1m6z6z", "1m6z" },
        { "1m9m1p9p1s9s1z2z3z4z5z6z7z7z", "7z" }, // complete: only the doubled kind is listed
        { "1m1m9m9m2p2p7p7p3s3s1z1z5z6z", "5z6z" },
        { "1m1m9m9m2p2p7p7p3s3s3s1z1z5z", "3s" }, // a kind held three times goes first
        { "2m3m4m5m6m7m2p3p4p6s7s8s5z6z", "5z6z" },
        // Complete: only tiles some reading leaves unplaced, or the pair, are listed.
        { "2m3m4m5m6m7m2p3p4p6s7s8s5z5z", "2m3m4m5m6m7m2p3p4p5z" },
        { "1m2m3m4m5m6m7m8m9m1z1z1z2z3z", "2z3z" },
    };
    for (const Case& c : cases) {
        ScriptedSeat seat;
        Shanten evaluator(seat);
        evaluator.count(Tiles(c.hand));
        EXPECT_EQ(evaluator.riichiDiscards().toString(), c.discards) << c.hand;
    }
}

TEST(Shanten, SevenPairsCountsAQuadAsOnePair)
{
    ScriptedSeat seat;
    PairsAndOrphansOnly pairsAndOrphans(seat);
    EXPECT_EQ(pairsAndOrphans.count(Tiles("1m1m1m1m2m2m3m3m4m4m5m5m6m")), 2);
    EXPECT_EQ(pairsAndOrphans.count(Tiles("1m1m9m9m2p2p7p7p3s3s1z1z5z")), 0);
    Shanten whole(seat);
    EXPECT_LT(whole.count(Tiles("1m1m1m1m2m2m3m3m4m4m5m5m6m")), 2);
}

TEST(Shanten, OpenHandSkipsPairsAndOrphans)
{
    ScriptedSeat seat;
    seat.groups.emplace_back(Tiles("7z7z7z"), t("7z"));
    Shanten evaluator(seat);
    EXPECT_FALSE(evaluator.isConcealedHand());
    // Seven pairs and thirteen orphans would be ready; the regular form is far.
    EXPECT_EQ(evaluator.count(Tiles("1m1m9m9m2p2p7p7p3s3s1z1z5z")), 3);
    EXPECT_EQ(evaluator.count(Tiles("1m9m1p9p1s9s1z2z3z4z5z6z7z")), 8);
    EXPECT_EQ(evaluator.groupsNeeded(), 4u);

    // A closed quad keeps the hand concealed.
    ScriptedSeat closed;
    closed.groups.emplace_back(Tiles("7z7z7z7z"));
    Shanten concealed(closed);
    EXPECT_EQ(concealed.count(Tiles("1m1m9m9m2p2p7p7p3s3s1z1z5z")), 0);
}

TEST(Shanten, KanKindsAreTripletsInEveryReadyDivision)
{
    ScriptedSeat seat;
    Shanten evaluator(seat);
    evaluator.count(Tiles("2p2p2p4m5m6m7s8s9s1z1z3m4m"));
    EXPECT_EQ(evaluator.kanKinds().toString(), "2p");
    // 1m1m1m2m3m also reads as 1m2m3m with a 1m pair: a quad would change the wait.
    evaluator.count(Tiles("1m1m1m2m3m4p5p6p7s8s9s5z5z"));
    EXPECT_TRUE(evaluator.kanKinds().empty());
    // Far from ready, every kind held three times is kept.
    evaluator.count(Tiles("1m1m1m5M5m5m9p1s4s7s1z3z5z"));
    EXPECT_EQ(evaluator.kanKinds().toString(), "1m5m");
    evaluator.count(Tiles("5M5M5M7m8m9m2p3p4p7s8s1z1z"));
    EXPECT_EQ(evaluator.kanKinds().toString(), "5M"); // the kind as the hand holds it
    // Hidden tiles are no part of the division, yet three of them still list their kind.
    evaluator.count(Tiles("xxxxxx1m1m1m9p1s4s7s1z3z5z"));
    EXPECT_EQ(evaluator.kanKinds().toString(), "1mxx");
}

TEST(Shanten, CountOwnUsesTheSeatsTiles)
{
    ScriptedSeat seat;
    seat.concealed = Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m9p");
    Shanten evaluator(seat);
    EXPECT_EQ(evaluator.countOwn(), 0);
    EXPECT_EQ(evaluator.riichiDiscards().toString(), "9p");
}

TEST(Shanten, AsksTheSeatOncePerKindAndCount)
{
    ScriptedSeat seat;
    Shanten evaluator(seat);
    const Tiles hand("2m3m4m5m6m7m8m2p3p4p6s7s8s5z");
    evaluator.count(hand);
    int asked = 0;
    for (int n : seat.questionsByKind) {
        EXPECT_LE(n, 1);
        asked += n;
    }
    EXPECT_GT(asked, 0);
    seat.questionsByKind.fill(0);
    evaluator.count(hand); // nothing is carried over between counts
    int again = 0;
    for (int n : seat.questionsByKind) {
        again += n;
    }
    EXPECT_EQ(again, asked);
}

// The gap shape's wait is its middle tile: with every 7s out of play the
// reading that keeps 6s8s offers no riichi discard, while the readings
// waiting on 8s or 1z still offer 6s.
TEST(Shanten, RiichiDiscardsOfAGapShapeNeedItsMiddleTileLive)
{
    const Tiles hand("1m2m3m4p5p6p7m8m9m1z1z6s8s8s");
    ScriptedSeat live;
    Shanten evaluator(live);
    EXPECT_EQ(evaluator.count(hand), 0);
    EXPECT_EQ(evaluator.riichiDiscards().toString(), "6s8s");

    ScriptedSeat dead;
    dead.rules.setTileCount(t("7s"), 0);
    Shanten without(dead);
    EXPECT_EQ(without.count(hand), 0);
    EXPECT_TRUE(without.hasLiveWaitFlag());
    EXPECT_EQ(without.riichiDiscards().toString(), "6s");
}

// Counting grows exponentially with the hand: a list past kMaxTiles is not
// counted at all (a 64-tile hand took seconds).
TEST(Shanten, HandsPastTheLargestLegalSizeAreNotCounted)
{
    ScriptedSeat seat;
    Shanten evaluator(seat);
    Tiles hand;
    const Tiles kinds("1m2m3m4m5m6m7m8m9m1p2p3p4p5p6p7p8p9p1s2s3s4s5s6s7s8s9s");
    for (std::size_t i = 0; i < Shanten::kMaxTiles; ++i) {
        hand.add(kinds[i % kinds.size()]);
    }
    EXPECT_NE(evaluator.count(hand), Shanten::kNotCounted);
    hand.add(kinds[0]);
    EXPECT_EQ(evaluator.count(hand), Shanten::kNotCounted);
    EXPECT_FALSE(evaluator.hasLiveWaitFlag());
    EXPECT_TRUE(evaluator.riichiDiscards().empty());
    EXPECT_EQ(evaluator.size(), 0u);

    Tiles huge;
    for (int i = 0; i < 64; ++i) {
        huge.add(kinds[static_cast<std::size_t>(i) % kinds.size()]);
    }
    EXPECT_EQ(evaluator.count(huge), Shanten::kNotCounted);
}
