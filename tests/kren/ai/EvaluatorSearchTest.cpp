// The evaluator's suit-by-suit search against the walk over every division:
// values hand by hand, and the computer players' decisions over dealt games.
// A seeded subset here; the whole sets run from a release build under the
// slow label (tests/kren/slow/EvaluatorSearchFullTest.cpp).

#include "EvaluatorSearchCheck.h"

#include <gtest/gtest.h>

using namespace qvtest::evaluator;

TEST(EvaluatorSearch, ValuesMatchTheWalkOverEveryDivision)
{
    EXPECT_EQ(compareValues(20261228u, 1500), 3000);
}

TEST(EvaluatorSearch, DecisionsMatchTheWalkOverDealtGames)
{
    const DecisionRun run = compareDecisions(977u, 8, 14);
    EXPECT_EQ(run.decisions, 8 * 14 * 6);
    // Some decisions were made on a ready or complete hand.
    EXPECT_GT(run.readyDecisions, 0) << run.readyDecisions;
}
