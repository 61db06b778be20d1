#pragma once

// What a shanten evaluator asks of the seat that owns it: whether a tile can
// still come, whether the division being evaluated waits on such a tile, and
// the seat's own concealed tiles and table groups. The seat class implements
// it; tests implement it with a scripted table.

#include "tov/mj/Tile.h"
#include "tov/mj/Tiles.h"

namespace tov::mj {

class Shanten;

class ShantenSeat {
public:
    virtual ~ShantenSeat() = default;

    // Not every copy of the tile's kind is in the evaluator's division and the
    // seat's table groups. None is never live.
    virtual bool isTileLive(const Shanten& evaluator, const Tile* tile) = 0;
    // The division the evaluator is looking at waits on at least one live
    // tile: with one partial shape, a live tile that completes it; with none
    // or several, nothing unplaced or a live unplaced tile. The plain
    // evaluator reads ready hands without dividing them and applies this
    // same rule to the seat's `isTileLive` answers instead of asking.
    virtual bool hasLiveWait(const Shanten& evaluator) = 0;
    // Every group the seat has on the table is concealed.
    virtual bool isConcealed() const = 0;
    virtual const Tiles& concealedTiles() const = 0;
};

} // namespace tov::mj
