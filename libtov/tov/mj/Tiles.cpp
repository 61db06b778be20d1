/*
 * Keeps tiles as one-byte codes in a single array reached through data(), which picks the heap
 * buffer once there is one and the inline array before that. Growth goes through grow(), which
 * keeps m_capacity equal to the size of the active buffer. The multiset questions rest on
 * remove(): containsAll() strikes matches off a scratch copy, and sameTiles() adds a size check.
 * Both unique forms sort first, because they drop only adjacent repeats.
 */
#include "tov/mj/Tiles.h"

#include <algorithm>

namespace tov::mj {

Tiles::Tiles(std::string_view text)
{
    for (std::size_t i = 0; i + 2 <= text.size(); i += 2) {
        if (const Tile* tile = parseTile(text.substr(i, 2))) {
            add(tile);
        }
    }
}

Tiles::Tiles(const Tiles& other)
{
    *this = other;
}

Tiles::Tiles(Tiles&& other) noexcept
{
    *this = std::move(other);
}

Tiles& Tiles::operator=(const Tiles& other)
{
    if (this != &other) {
        // With the size dropped first, grow() has no old entries to carry into the new buffer.
        m_size = 0;
        if (other.m_size > m_capacity) {
            grow(other.m_size);
        }
        std::copy(other.data(), other.data() + other.m_size, data());
        m_size = other.m_size;
    }
    return *this;
}

Tiles& Tiles::operator=(Tiles&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    if (other.m_heap) {
        m_heap = std::move(other.m_heap);
        m_capacity = other.m_capacity;
    } else {
        // Inline contents fit our own buffer, whichever one is active.
        std::copy(other.data(), other.data() + other.m_size, data());
    }
    m_size = other.m_size;
    // The source is back on its inline array once its buffer is taken, so its capacity must shrink
    // to match or later adds would overrun it.
    other.m_capacity = kInlineCapacity;
    other.m_size = 0;
    return *this;
}

void Tiles::grow(std::size_t wanted)
{
    if (wanted <= m_capacity) {
        return;
    }
    // At least doubles, so repeated adds seldom reallocate: from 16, a request for 17 gives 32 and
    // one for 40 gives 40.
    const std::size_t capacity = std::max(wanted, std::size_t { m_capacity } * 2);
    auto heap = std::make_unique<std::uint8_t[]>(capacity);
    // The copy has to come before m_heap is set, since data() switches to the new buffer from then
    // on.
    std::copy(data(), data() + m_size, heap.get());
    m_heap = std::move(heap);
    m_capacity = static_cast<std::uint32_t>(capacity);
}

std::size_t Tiles::parseAppend(std::string_view text)
{
    std::size_t pos = 0;
    while (pos + 2 <= text.size()) {
        const Tile* tile = parseTile(text.substr(pos, 2));
        if (tile == nullptr) {
            break;
        }
        add(tile);
        pos += 2;
    }
    return pos;
}

void Tiles::append(const Tiles& other)
{
    if (&other == this) {
        Tiles copy(other);
        append(copy);
        return;
    }
    grow(std::size_t { m_size } + other.m_size);
    std::copy(other.data(), other.data() + other.m_size, data() + m_size);
    m_size += other.m_size;
}

int Tiles::count(const Tile* tile, bool exact) const
{
    if (tile == nullptr) {
        return 0;
    }
    int n = 0;
    for (const Tile* e : *this) {
        if (e != nullptr && e->equals(tile, exact)) {
            ++n;
        }
    }
    return n;
}

bool Tiles::hasUnknown() const
{
    // The hidden tile is one record: a byte test per entry.
    const std::uint8_t* d = data();
    return std::find(d, d + m_size, std::uint8_t { TileTable::kHiddenCode }) != d + m_size;
}

bool Tiles::hasTerminalOrHonor() const
{
    return std::any_of(begin(), end(),
        [](const Tile* e) { return e != nullptr && !e->isUnknown() && e->isTerminalOrHonor(); });
}

const Tile* Tiles::remove(const Tile* tile, bool exact)
{
    if (tile == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < m_size; ++i) {
        const Tile* e = tileOfCode(data()[i]);
        if (e != nullptr && e->equals(tile, exact)) {
            return removeAt(i);
        }
    }
    return nullptr;
}

void Tiles::removeAll(const Tiles& other, bool exact)
{
    Tiles wanted(other); // `other` may be this very list
    for (const Tile* tile : wanted) {
        remove(tile, exact);
    }
}

bool Tiles::containsAll(const Tiles& other, bool exact) const
{
    // Striking matches off a copy makes repeats count: two equal entries in `other` need two here.
    // A missing tile in `other` makes the answer false, as remove() finds nothing for it.
    Tiles rest(*this);
    for (const Tile* tile : other) {
        if (rest.remove(tile, exact) == nullptr) {
            return false;
        }
    }
    return true;
}

bool Tiles::sameTiles(const Tiles& other, bool exact) const
{
    // Equal sizes turn inclusion into equality: when each entry of `other` has struck off its own
    // match, nothing is left over.
    return m_size == other.m_size && containsAll(other, exact);
}

void Tiles::sort()
{
    // Codes sort as tile order does, a missing tile last. Entries that tile
    // order does not tell apart are the same record, so any correct sort
    // leaves the same list.
    std::uint8_t* d = data();
    if (m_size > kInlineCapacity) {
        std::sort(d, d + m_size);
        return;
    }
    // Hands and groups are short: an insertion sort.
    for (std::size_t i = 1; i < m_size; ++i) {
        const std::uint8_t t = d[i];
        std::size_t j = i;
        for (; j > 0 && t < d[j - 1]; --j) {
            d[j] = d[j - 1];
        }
        d[j] = t;
    }
}

Tiles Tiles::unique() const
{
    Tiles copy(*this);
    copy.sortUniqueKind();
    return copy;
}

void Tiles::sortUniqueKind()
{
    sort();
    // Each run of one kind shrinks to its first entry. The test is false for a missing kept tile,
    // so several missing entries all stay, whereas sortUniqueExact() compares codes and merges
    // them.
    auto last = std::unique(data(), data() + m_size, [](std::uint8_t kept, std::uint8_t e) {
        const Tile* keptTile = tileOfCode(kept);
        return keptTile != nullptr && keptTile->sameKind(tileOfCode(e));
    });
    m_size = static_cast<std::uint32_t>(last - data());
}

void Tiles::sortUniqueExact()
{
    sort();
    auto last = std::unique(data(), data() + m_size);
    m_size = static_cast<std::uint32_t>(last - data());
}

Tiles Tiles::uniqueExact() const
{
    Tiles copy(*this);
    copy.sortUniqueExact();
    return copy;
}

Tiles Tiles::plainCopy() const
{
    Tiles copy;
    // Room for the whole list is made once, so the adds below do not grow it again.
    copy.grow(m_size);
    for (const Tile* e : *this) {
        copy.add(e != nullptr ? e->plain() : nullptr);
    }
    return copy;
}

std::string Tiles::toString() const
{
    std::string text;
    text.reserve(m_size * 2);
    for (const Tile* e : *this) {
        if (e != nullptr) {
            text += e->text();
        }
    }
    return text;
}

} // namespace tov::mj
