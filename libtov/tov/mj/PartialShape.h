#pragma once

// A two-tile partial shape placed by the hand division: a pair shape, two
// consecutive numbers (open on both sides or at an edge), or two numbers with
// a gap. The shape is read by the computer players; the library's own
// counting only counts shapes.

#include "tov/mj/Tiles.h"

#include <cstdint>

namespace tov::mj {

struct PartialShape {
    enum Shape : std::int32_t {
        kUnrelated = -1, // two tiles that form none of the shapes below
        kPair = 0,
        kTwoSided = 1,
        kGap = 2,
        kEdge = 3, // 1-2 or 8-9
    };

    // Sorts the tiles and classifies the first two; fewer than two tiles
    // throw std::out_of_range.
    explicit PartialShape(const Tiles& pairOfTiles);
    PartialShape(const Tile* a, const Tile* b);

    Tiles tiles;
    std::int32_t shape = kUnrelated;

private:
    void classify();
};

} // namespace tov::mj
