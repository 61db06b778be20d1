#pragma once

// The kinds a ready hand's divisions wait on, read from its per-kind counts
// instead of from the divisions, so that a count needing only the live-wait
// flag asks the seat about those kinds alone. The kinds are those the
// evaluator's divisions at 0 read, whose wait is live when any of them is:
//  - a hand of 3g + 1 tiles waits on every kind that completes its regular
//    form (a fifth copy allowed, as a division's wait allows it: the seat
//    finds such a kind dead);
//  - a hand of 3g + 2 tiles that is ready but not complete waits, after
//    each discard, on the kinds that complete the rest with that kind in a
//    group; and where every group is placed and two tiles are left over, on
//    the wait of those two as a partial shape, or on either of them when
//    they make none.
// Groups never span two suits or two honour kinds, so each suit and each
// honour kind is read on its own: a number suit of up to nine tiles from a
// table made once, on first use, in about 2 ms, into about 0.7 MB, each
// suit from those of a tile or two fewer. A hand with a larger suit, or of
// 3g tiles, is left to the caller.

#include <array>
#include <cstdint>
#include <vector>

namespace tov::mj {

class SuitShapes;

class ReadyWaits {
public:
    static constexpr int kTableTiles = 9;

    static const ReadyWaits& instance();

    // `counts`: the hand's copies per kind (the three number suits, then the
    // honours), at most four each and fourteen in all; `suitKeys`: the three
    // number suits' keys (SuitShapes::kKeySteps). A hand of 3g + 2 tiles must
    // not be complete. Sets `kinds` (bit k: kind k) and returns true, or
    // returns false for a hand this does not read.
    bool waitKinds(
        const std::uint8_t* counts, const std::uint32_t* suitKeys, int tiles, std::uint64_t& kinds) const;

private:
    // What one suit or honour kind can make with one tile more or less, in
    // its own numbers (bit n: number n, or the honour kind at bit 0).
    struct Region {
        static constexpr std::uint8_t kGroups = 1; // every tile into groups
        static constexpr std::uint8_t kPairAndGroups = 2; // into the pair and groups
        static constexpr std::uint8_t kLessPairAndGroups = 4; // so, less some tile held

        // w: the tiles and w go into groups.
        std::uint16_t completing = 0;
        // w: the tiles and w go into the pair and groups, some such cut
        // putting a w in a group (else w only pairs a lone tile: `oneOver`).
        std::uint16_t pairingWithWInAGroup = 0;
        // `completing` and `pairingWithWInAGroup` of the tiles less any one
        // tile held.
        std::uint16_t lessCompleting = 0;
        std::uint16_t lessPairingWithWInAGroup = 0;
        // Cuts leaving two tiles over, the rest in groups: those two's
        // wait as a shape, or both when they make none.
        std::uint16_t twoOver = 0;
        // Cuts leaving one tile over, the rest in groups: that tile.
        std::uint16_t oneOver = 0;
        std::uint8_t forms = 0;
    };

    ReadyWaits();
    // Every suit of `tiles` more tiles whose numbers below `number` are set
    // (`key` their SuitShapes key so far).
    void fillSuits(std::array<int, 9>& counts, int number, int tiles, std::uint32_t key);
    // The region of `counts[0..size)`, runs allowed when `runs`, from those
    // of fewer tiles: `fewer(n, copies)` is the region with `copies` fewer
    // of number n.
    template<class Fewer>
    static Region read(const std::array<int, 9>& counts, int size, bool runs, const Fewer& fewer);

    const SuitShapes& m_shapes;
    // By SuitShapes::numberIndex, the suits of up to kTableTiles tiles.
    std::vector<Region> m_suits;
    // By copies held, an honour kind.
    std::array<Region, 5> m_honours;
};

} // namespace tov::mj
