/*
 * Puts two tiles in order and names the shape they form; both constructors order them before
 * classify(), because it only looks upward from the first tile.
 */
#include "tov/mj/PartialShape.h"

#include <stdexcept>
#include <utility>

namespace tov::mj {

PartialShape::PartialShape(const Tiles& pairOfTiles)
    : tiles(pairOfTiles)
{
    if (tiles.size() < 2) {
        throw std::out_of_range("PartialShape needs two tiles");
    }
    tiles.sort();
    classify();
}

PartialShape::PartialShape(const Tile* a, const Tile* b)
{
    if (tileLess(b, a)) {
        std::swap(a, b);
    }
    tiles.add(a);
    tiles.add(b);
    classify();
}

void PartialShape::classify()
{
    const Tile* a = tiles[0];
    const Tile* b = tiles[1];
    if (a == nullptr || b == nullptr) {
        return;
    }
    if (a->sameKind(b)) {
        shape = kPair;
    } else if (b->sameKind(a->next(1))) {
        // 1-2 and 8-9 can grow on one side only, so a lower tile of 1 or 8 makes an edge.
        shape = (a->number() == 1 || a->number() == 8) ? kEdge : kTwoSided;
    } else if (b->sameKind(a->next(2))) {
        shape = kGap;
    }
}

} // namespace tov::mj
