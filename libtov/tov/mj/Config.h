#pragma once

// The tile set and basic counts of a table's rules, shared by the game state
// and read by the yaku evaluation and the seats' live-tile test. Presets and
// the game's client change the public values after construction; the tile
// multiset is kept behind the operations below.

#include "tov/mj/Tile.h"
#include "tov/mj/Tiles.h"

#include <cstdint>
#include <map>

namespace tov::mj {

class Config {
public:
    using TileCounts = std::map<const Tile*, std::int32_t, TileOrder>;

    // Four of each plain record of 1m-9m, 1p-9p, 1s-9s and 1z-7z; no red records.
    Config();
    virtual ~Config() = default;

    // Appends every record `tileCount` times, records in tile order.
    virtual void makeWall(Tiles& wall) const;

    // The count of exactly that record; 0 when it was never entered.
    std::int32_t tileCount(const Tile* tile) const;
    std::int32_t totalTiles() const;
    void setTileCount(const Tile* tile, std::int32_t count);
    void clearTiles() { m_tileCounts.clear(); }
    const TileCounts& tileCounts() const { return m_tileCounts; }

    // Makes n of the copies of the tile's kind red and the rest plain, when
    // the kind has at least n copies; otherwise nothing changes.
    void setRedCount(const Tile* tile, std::int32_t n);
    // setRedCount(n) for the tile of `number` in each of the three number suits.
    void setRedFives(std::int32_t n, std::int32_t number);

    std::int32_t players = 4;
    std::int32_t handTiles = 13;
    std::int32_t handTilesWithDraw = 14;
    std::int32_t fourthCount = 1000;
    // Bit i stops row i of the yaku table (41 rows) from being counted.
    std::uint64_t disabledYaku = 0;

private:
    TileCounts m_tileCounts;
};

} // namespace tov::mj
