// The evaluator's random cross-checks, each over its whole set of hands (some
// twenty thousand for the fast paths). The sanitized builds run a seeded
// subset of each instead (tests/tov/mj/ShantenCrossCheckTest.cpp).

#include "../mj/ShantenCrossCheck.h"

#include <gtest/gtest.h>

using namespace qvtest::shanten;

TEST(ShantenCrossCheckFull, ConcealedHandsMatchTheReference)
{
    EXPECT_GT(checkConcealedHands(20240607u, 1.0), 200);
}

TEST(ShantenCrossCheckFull, RiichiDiscardsLeaveReadyHands)
{
    EXPECT_GT(checkRiichiDiscards(31337u, 1.0), 100);
}

TEST(ShantenCrossCheckFull, SkippingHopelessDivisionsChangesNoResult)
{
    EXPECT_EQ(checkSkippingHopelessDivisions(4242u, 1.0), 6800);
}

TEST(ShantenCrossCheckFull, FastPathsMatchTheFullEnumerationOnEverySeat)
{
    const FastPathRun run = compareFastPathsOnEverySeat(20261226u, 1.0);
    EXPECT_EQ(run.hands, 20400);
    EXPECT_GT(run.fourOfAKind, 300);
    EXPECT_GT(run.ready, 500);
}

TEST(ShantenCrossCheckFull, ReadyHandsMatchTheFullEnumerationOnEverySeat)
{
    const ReadyRun run = compareReadyHands(20261228u, 1.0);
    SCOPED_TRACE(::testing::Message() << run);
    EXPECT_EQ(run.hands, 36000);
    EXPECT_GT(run.ready + run.complete, run.hands * 2 / 5);
    EXPECT_GT(run.complete, 4000);
    EXPECT_GT(run.deadWait, 200);
    EXPECT_GT(run.withDiscards, 5000);
    EXPECT_GT(run.narrowedKanKinds, 5000);
    EXPECT_GT(run.fourOfAKind, 4000);
    EXPECT_GT(run.sevenPairs, 250);
    EXPECT_GT(run.thirteenOrphans, 250);
}
