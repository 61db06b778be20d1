#pragma once

// The highest division score of a hand (the hand evaluation's `best`) over
// exactly the divisions the shanten counter's walk reaches, found suit by
// suit instead of walking them all.
//
// The walk places the pair (or none), then groups in order of their first
// kind, stopping only where no group can be placed from the last first kind
// on; then partial shapes the same way. So a division it reaches is, per
// suit (an honour kind counts as a suit of its own): below the suit of its
// highest group, any choice of groups; in that suit, groups after which none
// can start at or above the highest; above it, no group placeable at all; and
// the same for the partial shapes on what the groups leave. A score is a sum
// over suits, so each suit's best under each of those three roles for groups
// and for shapes is enough, and the suits are joined by a small dynamic
// programme. The division score of every division is the one the evaluator
// gives: the head pair, each group and each shape by its kind.

#include "kren/server/ai/Weights.h"

#include "tov/mj/Tiles.h"

#include <array>
#include <cstdint>

namespace kren::server::bot {

class DivisionScorer {
public:
    explicit DivisionScorer(const ai::Weights& weights);

    // False, with `score` untouched, for a hand the per-kind reading does
    // not cover: more than fourteen tiles, a hidden or missing tile, a kind
    // held five times.
    bool best(const tov::mj::Tiles& tiles, int& score);

    // A suit's best scores by role (above, top, below for its groups, then
    // for its shapes).
    using RoleScores = std::array<std::array<int, 3>, 3>;
    // The best shape scores of one suit's tiles left by its groups, by role.
    using ShapeScores = std::array<int, 3>;

    // What the scans found, by the suit's counts: a pure function of the
    // counts and the five shape weights, so it is kept for the thread's
    // later scorers too (a computer player scores a hand less each of its
    // tiles, turn after turn, and the suits repeat). Past its room an entry
    // is worked out again.
    class ScanCache;

private:
    const RoleScores& scan(const int* counts, int suit);

    ScanCache* m_cache;
    std::array<int, 5> m_weights;
};

} // namespace kren::server::bot
