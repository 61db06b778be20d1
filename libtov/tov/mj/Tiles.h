#pragma once

// An ordered list of tile pointers (insertion order unless sorted), with the
// multiset operations the hand division, shanten counting, call candidates and
// yaku evaluation are built from. Copying copies the pointers only.
//
// Each entry is kept as its record's one-byte table code, and hands never
// exceed fourteen tiles, so a list of up to sixteen is stored inline in 32
// bytes: copying a hand, a group or a partial shape never touches the heap,
// and a seat's lists stay in a few cache lines. Longer lists (a wall) spill to
// a heap buffer transparently.

#include "tov/mj/Tile.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace tov::mj {

class Tiles {
public:
    using value_type = const Tile*;
    static constexpr std::size_t kInlineCapacity = 16;

    // Reads entries as record pointers; random access, by value.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = const Tile*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const Tile*;

        const_iterator() = default;
        explicit const_iterator(const std::uint8_t* at)
            : m_at(at)
        {
        }
        const Tile* operator*() const { return tileOfCode(*m_at); }
        const Tile* operator[](difference_type n) const { return tileOfCode(m_at[n]); }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        const_iterator& operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --m_at;
            return before;
        }
        const_iterator& operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.m_at - b.m_at; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.m_at <=> b.m_at; }

    private:
        const std::uint8_t* m_at = nullptr;
    };
    using iterator = const_iterator;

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
    const Tile* operator[](std::size_t i) const { return tileOfCode(data()[i]); }
    const_iterator begin() const { return const_iterator(data()); }
    const_iterator end() const { return const_iterator(data() + m_size); }
    void clear() { m_size = 0; }

    // Appends tiles read two characters at a time up to the first pair that is
    // not a tile (or the end); returns the position of the first unread character.
    std::size_t parseAppend(std::string_view text);

    void add(const Tile* tile)
    {
        if (m_size == m_capacity) {
            grow(m_size + 1);
        }
        data()[m_size++] = tileCode(tile);
    }
    void append(const Tiles& other);
    // Appends `n` entries of the same tile.
    void addCopies(const Tile* tile, std::size_t n)
    {
        if (m_size + n > m_capacity) {
            grow(m_size + n);
        }
        std::uint8_t* d = data() + m_size;
        const std::uint8_t code = tileCode(tile);
        for (std::size_t i = 0; i < n; ++i) {
            d[i] = code;
        }
        m_size += static_cast<std::uint32_t>(n);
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
        std::uint8_t* d = data();
        for (std::size_t i = m_size; i > index; --i) {
            d[i] = d[i - 1];
        }
        d[index] = tileCode(tile);
        ++m_size;
    }
    const Tile* removeAt(std::size_t index)
    {
        if (index >= m_size) {
            return nullptr;
        }
        std::uint8_t* d = data();
        const Tile* tile = tileOfCode(d[index]);
        for (std::size_t i = index + 1; i < m_size; ++i) {
            d[i - 1] = d[i];
        }
        --m_size;
        return tile;
    }

private:
    std::uint8_t* data() { return m_heap ? m_heap.get() : m_inline; }
    const std::uint8_t* data() const { return m_heap ? m_heap.get() : m_inline; }
    void grow(std::size_t wanted);

    std::unique_ptr<std::uint8_t[]> m_heap;
    std::uint32_t m_capacity = kInlineCapacity;
    std::uint32_t m_size = 0;
    std::uint8_t m_inline[kInlineCapacity]; // only the first m_size entries are ever read
};

} // namespace tov::mj
