// The evaluator's search checks over their whole sets (see
// tests/kren/ai/EvaluatorSearchCheck.h); the sanitized builds run a seeded
// subset (tests/kren/ai/EvaluatorSearchTest.cpp).

#include "../ai/EvaluatorSearchCheck.h"

#include <gtest/gtest.h>

using namespace qvtest::evaluator;

TEST(EvaluatorSearchFull, ValuesMatchTheWalkOverEveryDivision)
{
    EXPECT_EQ(compareValues(20261228u, 40000), 80000);
}

TEST(EvaluatorSearchFull, DecisionsMatchTheWalkOverDealtGames)
{
    const DecisionRun run = compareDecisions(977u, 40, 14);
    EXPECT_EQ(run.decisions, 40 * 14 * 6);
    EXPECT_GT(run.readyDecisions, 20) << run.readyDecisions;
}
