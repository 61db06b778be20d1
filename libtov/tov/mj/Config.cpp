/*
 * Keeps the tile set as a map from tile record to number of copies, from which the wall is built
 * and the total summed. A plain five and a red five are separate entries, so changing the reds
 * means moving copies between two entries.
 */
#include "tov/mj/Config.h"

namespace tov::mj {

Config::Config()
{
    for (std::int32_t suit = Tile::kCharacters; suit <= Tile::kHonors; ++suit) {
        std::int32_t last = suit == Tile::kHonors ? 7 : 9;
        for (std::int32_t number = 1; number <= last; ++number) {
            m_tileCounts[getTile(suit, number, false)] = 4;
        }
    }
}

void Config::makeWall(Tiles& wall) const
{
    for (const auto& [tile, count] : m_tileCounts) {
        for (std::int32_t i = 0; i < count; ++i) {
            wall.add(tile);
        }
    }
}

std::int32_t Config::tileCount(const Tile* tile) const
{
    auto it = m_tileCounts.find(tile);
    return it == m_tileCounts.end() ? 0 : it->second;
}

std::int32_t Config::totalTiles() const
{
    std::int32_t total = 0;
    for (const auto& entry : m_tileCounts) {
        total += entry.second;
    }
    return total;
}

void Config::setTileCount(const Tile* tile, std::int32_t count)
{
    if (tile != nullptr) {
        m_tileCounts[tile] = count;
    }
}

void Config::setRedCount(const Tile* tile, std::int32_t n)
{
    if (tile == nullptr || tile->isUnknown() || n < 0) {
        return;
    }
    const Tile* plain = tile->plain();
    const Tile* red = tile->red();
    // Both entries are summed before either is written, so the total stays fixed and repeated
    // calls do not add up: 4 plain with n = 1 becomes 3 and 1, then n = 2 gives 2 and 2.
    std::int32_t copies = tileCount(plain) + tileCount(red);
    if (copies < n) {
        return;
    }
    setTileCount(plain, copies - n);
    setTileCount(red, n);
}

void Config::setRedFives(std::int32_t n, std::int32_t number)
{
    for (std::int32_t suit = Tile::kCharacters; suit <= Tile::kBamboo; ++suit) {
        setRedCount(getTile(suit, number, false), n);
    }
}

} // namespace tov::mj
