#pragma once

// The ways a seat can use its own tiles for a call: chi, pon and an open
// quad on another seat's discard, and closed or added quads on its own turn.
// Each candidate is a distinct set of tile records (a red five and a plain
// five are different choices), listed first found first. Pure functions of
// the concealed tiles and table groups; the seat class offers them.

#include "tov/mj/Mentsu.h"
#include "tov/mj/Tiles.h"
#include "tov/mj/TilesList.h"

#include <memory>
#include <vector>

namespace tov::mj {

using TableGroups = std::vector<std::shared_ptr<Mentsu>>;

// Pairs of own tiles that make a sequence with the offered tile.
TilesList chiCandidates(const Tiles& concealed, const Tile* offered);
// Pairs of own tiles of the offered tile's kind.
TilesList ponCandidates(const Tiles& concealed, const Tile* offered);
// Threes of own tiles of the offered tile's kind.
TilesList kanCandidates(const Tiles& concealed, const Tile* offered);
// Four-tile lists for closed quads, one-tile lists for quads added to a
// triplet on the table.
TilesList selfKanCandidates(const Tiles& concealed, const TableGroups& groups);

} // namespace tov::mj
