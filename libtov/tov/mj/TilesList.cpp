#include "tov/mj/TilesList.h"

#include <algorithm>

namespace tov::mj {

bool TilesList::addUnique(const Tiles& tiles)
{
    bool known = std::any_of(
        m_lists.begin(), m_lists.end(), [&](const Tiles& entry) { return entry.sameTiles(tiles, true); });
    if (known) {
        return false;
    }
    m_lists.push_back(tiles);
    return true;
}

Tiles TilesList::distinctTiles() const
{
    Tiles result;
    for (const Tiles& entry : m_lists) {
        for (const Tile* tile : entry) {
            if (!result.containsExact(tile)) {
                result.add(tile);
            }
        }
    }
    return result;
}

namespace {

// Picks positions in increasing order. Ordered selections (every order of
// positions) find each multiset first at its smallest increasing position
// sequence, and visit those sequences in this same lexicographic order, so
// walking increasing sequences alone yields the same distinct selections in
// the same order with C(n, k) instead of n!/(n-k)! leaves.
void combine(const Tiles& tiles, std::size_t from, int k, Tiles& prefix, TilesList& out)
{
    if (k == 0) {
        out.addUnique(prefix);
        return;
    }
    for (std::size_t i = from; i + static_cast<std::size_t>(k) <= tiles.size(); ++i) {
        prefix.add(tiles[i]);
        combine(tiles, i + 1, k - 1, prefix, out);
        prefix.removeAt(prefix.size() - 1);
    }
}

} // namespace

TilesList TilesList::combinations(const Tiles& tiles, int k)
{
    TilesList out;
    if (k < 0 || tiles.size() < static_cast<std::size_t>(k)) {
        return out;
    }
    Tiles prefix;
    combine(tiles, 0, k, prefix, out);
    return out;
}

} // namespace tov::mj
