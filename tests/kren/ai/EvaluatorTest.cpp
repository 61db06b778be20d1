// The hand evaluation: minimum shanten times its weight less the best
// division's score, with and without the irregular forms.

#include "kren/server/bot/Evaluator.h"

#include "BotTable.h"

#include <gtest/gtest.h>

namespace {

using kren::server::ai::makeDefaultWeights;
using kren::server::bot::Evaluator;
using tov::mj::Tiles;

TEST(Evaluator, ValuesByShantenThenBestDivision)
{
    qvtest::BotTable table;
    const auto weights = makeDefaultWeights();
    Evaluator evaluator(*table.own(), weights);
    struct Case {
        const char* hand;
        bool concealed;
        int value;
    } cases[] = {
        // Complete: four groups and the head, shanten -1.
        { "1m2m3m4m5m6m7m8m9m1p2p3p5s5s", true, -100000 - (4 * 10000 + 4000) },
        // Ready on a two-sided shape: three groups, head, one two-sided shape.
        { "1m2m3m4m5m6m7m8m9m5s5s3p4p", true, 0 - (3 * 10000 + 4000 + 6000) },
        // The same ready hand on an edge shape and on a gap.
        { "1m2m3m4m5m6m7m8m9m5s5s1p2p", true, 0 - (3 * 10000 + 4000 + 3000) },
        { "1m2m3m4m5m6m7m8m9m5s5s1p3p", true, 0 - (3 * 10000 + 4000 + 5000) },
        // Every partial shape counts, however many: the best division takes
        // the six gaps (1m3m, 5p7p, 2s4s twice each). Concealed, the six pairs
        // are ready as seven pairs; open, the regular count is three away.
        { "1m1m3m3m5p5p7p7p2s2s4s4s6z", true, 0 - 6 * 5000 },
        { "1m1m3m3m5p5p7p7p2s2s4s4s6z", false, 100000 * 3 - 6 * 5000 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluator.value(Tiles(c.hand), c.concealed), c.value) << c.hand << " " << c.concealed;
    }
}

TEST(Evaluator, TakesConcealmentFromThePlayersMelds)
{
    qvtest::BotTable table;
    const auto weights = makeDefaultWeights();
    table.deal("1m1m3m3m5p5p7p7p2s2s4s4s6z6z");
    ASSERT_TRUE(table.own()->openMeld("(6z6z)", qvtest::tile("6z")));
    Evaluator evaluator(*table.own(), weights);
    const Tiles pairs("1m1m3m3m5p5p7p7p2s2s4s4s6z");
    // With an open meld the seven pairs no longer count.
    EXPECT_EQ(evaluator.value(pairs), evaluator.value(pairs, false));
    EXPECT_LT(evaluator.value(pairs, true), evaluator.value(pairs, false));
}

TEST(Evaluator, RefusesToDivideMoreTilesThanAHandHolds)
{
    qvtest::BotTable table;
    const auto weights = makeDefaultWeights();
    Evaluator evaluator(*table.own(), weights);
    EXPECT_EQ(evaluator.value(Tiles("1m2m3m4m5m6m7m8m9m1p2p3p4p5p6p")), Evaluator::kUnreadable);
}

} // namespace
