#pragma once

// An ordered list of tile pointers (insertion order unless sorted), with the
// multiset operations the hand division, shanten counting, call candidates and
// yaku evaluation are built from. Copying copies the pointers only.
//
// Hands never exceed fourteen tiles, so that many are stored inline: copying a
// hand, a group or a partial shape never touches the heap. Longer lists (a
// wall) spill to a heap buffer transparently.

#include "tov/mj/Tile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tov::mj {

class Tiles {
public:
    using value_type = const Tile*;
    using const_iterator = const Tile* const*;
    static constexpr std::size_t kInlineCapacity = 14;

    Tiles() = default;
    // Every two characters become one entry, in order; a pair of characters
    // that is not a tile is skipped and a final single character ignored, so
    // no absent tile ever enters the list.
    explicit Tiles(std::string_view text);

    Tiles(const Tiles& other);
    Tiles(Tiles&& other) noexcept;
    Tiles& operator=(const Tiles& other);
    Tiles& operator=(Tiles&& other) noexcept;
    ~Tiles() = default;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Tile* operator[](std::size_t i) const { return data()[i]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    void clear() { m_size = 0; }

    // Appends tiles read two characters at a time up to the first pair that is
    // not a tile (or the end); returns the position of the first unread character.
    std::size_t parseAppend(std::string_view text);

    void add(const Tile* tile)
    {
        if (m_size == m_capacity) {
            grow(m_size + 1);
        }
        data()[m_size++] = tile;
    }
    void append(const Tiles& other);
    // Appends `n` entries of the same tile.
    void addCopies(const Tile* tile, std::size_t n)
    {
        if (m_size + n > m_capacity) {
            grow(m_size + n);
        }
        const Tile** d = data() + m_size;
        for (std::size_t i = 0; i < n; ++i) {
            d[i] = tile;
        }
        m_size += n;
    }

    // Entries e with e.equals(tile, exact); 0 for no tile.
    int count(const Tile* tile, bool exact = false) const;
    bool contains(const Tile* tile) const { return count(tile, false) != 0; }
    bool containsExact(const Tile* tile) const { return count(tile, true) != 0; }
    bool hasUnknown() const;
    bool hasTerminalOrHonor() const;

    // Removes and returns the first entry that equals the tile; none (and the
    // list unchanged) when no entry matches.
    const Tile* remove(const Tile* tile, bool exact = false);
    // Removes one match for each entry of `other` in order; misses are skipped.
    void removeAll(const Tiles& other, bool exact = false);
    // Multiset inclusion / equality.
    bool containsAll(const Tiles& other, bool exact = false) const;
    bool sameTiles(const Tiles& other, bool exact = false) const;

    void sort();
    // Sorted copy with one entry per kind (the first in tile order, so plain before red).
    Tiles unique() const;
    void sortUniqueKind();
    void sortUniqueExact();
    Tiles uniqueExact() const;
    // Every entry replaced by its plain record; the hidden tile becomes none.
    Tiles plainCopy() const;

    std::string toString() const;

    // Positional edits for the division's in-place recursion (a handful of
    // pointers to shift, so plain loops).
    void insertAt(std::size_t index, const Tile* tile)
    {
        if (index > m_size) {
            index = m_size;
        }
        if (m_size == m_capacity) {
            grow(m_size + 1);
        }
        const Tile** d = data();
        for (std::size_t i = m_size; i > index; --i) {
            d[i] = d[i - 1];
        }
        d[index] = tile;
        ++m_size;
    }
    const Tile* removeAt(std::size_t index)
    {
        if (index >= m_size) {
            return nullptr;
        }
        const Tile** d = data();
        const Tile* tile = d[index];
        for (std::size_t i = index + 1; i < m_size; ++i) {
            d[i - 1] = d[i];
        }
        --m_size;
        return tile;
    }

private:
    const Tile** data() { return m_heap ? m_heap.get() : m_inline; }
    const Tile* const* data() const { return m_heap ? m_heap.get() : m_inline; }
    void grow(std::size_t wanted);

    std::unique_ptr<const Tile*[]> m_heap;
    std::size_t m_capacity = kInlineCapacity;
    std::size_t m_size = 0;
    const Tile* m_inline[kInlineCapacity]; // only the first m_size entries are ever read
};

} // namespace tov::mj
