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
    // for its shapes); kept by the suit's counts, since the hands one
    // evaluator scores (a hand less each of its tiles) share most suits.
    using RoleScores = std::array<std::array<int, 3>, 3>;

    // The best shape scores of one suit's tiles left by its groups, by role.
    using ShapeScores = std::array<int, 3>;
    // Kept by the tiles' counts, for every suit scanned by one scorer. Past
    // its room an entry is worked out again.
    class ShapeMemo {
    public:
        const ShapeScores* find(std::uint32_t key) const
        {
            const Entry& e = m_entries[slot(key)];
            return e.key == key ? &e.scores : nullptr;
        }
        const ShapeScores& keep(std::uint32_t key, const ShapeScores& scores)
        {
            Entry& e = m_entries[slot(key)];
            e.key = key;
            e.scores = scores;
            return e.scores;
        }

    private:
        struct Entry {
            std::uint32_t key = 0;
            ShapeScores scores;
        };
        static std::size_t slot(std::uint32_t key) { return (key * 2654435761u >> 8) % 512; }
        std::array<Entry, 512> m_entries {};
    };

private:
    const RoleScores& scan(const int* counts, int suit);

    ShapeMemo m_shapes;

    struct Kept {
        std::uint32_t key = 0; // 0: empty
        RoleScores scores;
    };
    static constexpr std::size_t kKept = 64;
    std::array<Kept, kKept> m_kept {};

    int m_group;
    int m_pair;
    int m_twoSided;
    int m_closed;
    int m_edge;
};

} // namespace kren::server::bot
