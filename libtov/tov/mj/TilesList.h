#pragma once

// An ordered list of tile lists: call candidates and combinations. Entries
// are kept distinct as multisets of exact records through `addUnique`.

#include "tov/mj/Tiles.h"

#include <cstddef>
#include <vector>

namespace tov::mj {

class TilesList {
public:
    using const_iterator = std::vector<Tiles>::const_iterator;

    std::size_t size() const { return m_lists.size(); }
    bool empty() const { return m_lists.empty(); }
    const Tiles& operator[](std::size_t i) const { return m_lists[i]; }
    const_iterator begin() const { return m_lists.begin(); }
    const_iterator end() const { return m_lists.end(); }

    // Appends the list unless an entry already holds the same records; says
    // whether it was appended.
    bool addUnique(const Tiles& tiles);

    // Every record that occurs in any entry, once, in order of first occurrence.
    Tiles distinctTiles() const;

    // Every distinct selection of k entries of `tiles` (as multisets of
    // records), first found first; empty when `tiles` has fewer than k entries.
    static TilesList combinations(const Tiles& tiles, int k);

private:
    std::vector<Tiles> m_lists;
};

} // namespace tov::mj
