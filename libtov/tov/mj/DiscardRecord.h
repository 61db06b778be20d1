#pragma once

// One discard of a seat: the tile and what came with it. Records are shared
// so that the game's "last discard" stays valid however the seat's list
// grows or is emptied.

#include "tov/mj/Tile.h"

#include <cstdint>

namespace tov::mj {

struct DiscardRecord {
    static constexpr std::uint32_t kTsumogiri = 1; // the drawn tile was discarded
    static constexpr std::uint32_t kRiichi = 2; // the discard declares riichi
    static constexpr std::uint32_t kCalled = 4; // another seat called this tile

    const Tile* tile = nullptr;
    std::uint32_t flags = 0;
};

} // namespace tov::mj
