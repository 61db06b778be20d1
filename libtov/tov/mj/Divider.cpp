#include "tov/mj/Divider.h"

#include "tov/mj/ClearArray.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tov::mj {

namespace {

// Kinds of one number suit are consecutive (suit * 9 + number - 1), so the
// next numbers of a number tile are the next kinds.
bool isNumberTile(const Tile* t)
{
    return t->suit() >= Tile::kCharacters && t->suit() <= Tile::kBamboo;
}

static_assert(Tile::kKindCount <= 64, "a kind set is one 64-bit word");

} // namespace

// The group and shape stacks grow on a divider's first deep division and
// keep their room after it; a short-lived divider (one parse) often never
// needs them.
Divider::Divider() = default;

void Divider::reset(const Tiles& tiles)
{
    m_stop = 0;
    m_deferred = Deferred::None;
    m_tiles.clear();
    clearArray(m_unplaced);
    // A counting sort: each kind has one plain and one red record (the
    // hidden tile is a kind of its own), and tile order is kind order with
    // the plain record first.
    // A kind's plain and red records are read only where the hand holds
    // them, so only the red counts start at zero.
    std::array<const Tile*, Tile::kKindCount> plain;
    std::array<const Tile*, Tile::kKindCount> red;
    std::array<std::int32_t, Tile::kKindCount> reds;
    clearArray(reds);
    std::uint64_t present = 0;
    for (const Tile* t : tiles) {
        if (t == nullptr) {
            continue;
        }
        const auto k = static_cast<std::size_t>(t->kind());
        ++m_unplaced[k];
        present |= std::uint64_t { 1 } << k;
        if (t->isRed()) {
            red[k] = t;
            ++reds[k];
        } else {
            plain[k] = t;
        }
    }
    for (; present != 0; present &= present - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(present));
        for (std::int32_t n = reds[k]; n < m_unplaced[k]; ++n) {
            m_tiles.add(plain[k]);
        }
        for (std::int32_t n = 0; n < reds[k]; ++n) {
            m_tiles.add(red[k]);
        }
    }
    m_inDivision = m_unplaced;
    m_pair.clear();
    m_melds.clear();
    m_partials.clear();
}

void Divider::resetPlain(const std::uint8_t* counts, std::uint64_t present)
{
    m_stop = 0;
    m_deferred = Deferred::None;
    fillPlain(counts, present);
    m_pair.clear();
    m_melds.clear();
    m_partials.clear();
}

void Divider::resetPlainDeferred(const std::uint8_t* counts, std::uint64_t present)
{
    m_stop = 0;
    std::memcpy(m_deferredCounts.data(), counts, m_deferredCounts.size());
    m_deferredPresent = present;
    m_deferred = Deferred::Plain;
    m_pair.clear();
    m_melds.clear();
    m_partials.clear();
}

void Divider::resetDeferred(const Tiles& tiles)
{
    resetDeferred(tiles, nullptr);
}

void Divider::resetDeferred(const Tiles& tiles, const Tile* extra)
{
    m_stop = 0;
    m_deferredTiles = tiles;
    if (extra != nullptr) {
        m_deferredTiles.add(extra);
    }
    m_deferred = Deferred::List;
    m_pair.clear();
    m_melds.clear();
    m_partials.clear();
}

void Divider::settleDeferred()
{
    const Deferred deferred = m_deferred;
    m_deferred = Deferred::None;
    if (deferred == Deferred::Plain) {
        fillPlain(m_deferredCounts.data(), m_deferredPresent);
    } else {
        // As `reset` would have left it, the stop flag included.
        const std::uint32_t stop = m_stop;
        reset(m_deferredTiles);
        m_stop = stop;
    }
}

void Divider::fillPlain(const std::uint8_t* counts, std::uint64_t present)
{
    m_tiles.clear();
    // Kind order is tile order for plain records.
    // A local copy: the caller's bytes might alias this object, which would
    // keep the compiler from widening them in one pass.
    std::array<std::uint8_t, 40> held;
    clearArray(held);
    std::memcpy(held.data(), counts, Tile::kFaceKinds);
    for (std::size_t k = 0; k < m_unplaced.size(); ++k) {
        m_unplaced[k] = held[k];
    }
    for (; present != 0; present &= present - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(present));
        m_tiles.addCopies(kindRecord(static_cast<int>(k)), held[k]);
    }
    m_inDivision = m_unplaced;
}

int Divider::countInDivision(const Tile* tile) const
{
    // Seats ask this of a count that its tables settle: answer from the
    // deferred counts rather than build the division for it.
    if (m_deferred == Deferred::Plain) {
        const int kind = tile == nullptr ? Tile::kFaceKinds : tile->kind();
        return kind < Tile::kFaceKinds ? m_deferredCounts[static_cast<std::size_t>(kind)] : 0;
    }
    settle();
    return tile == nullptr ? 0 : m_inDivision[static_cast<std::size_t>(tile->kind())];
}

Divider::Taken Divider::take(int kind)
{
    // The unplaced tiles are sorted, and tile order sorts by kind first, so
    // the first tile of a kind is its lower bound.
    auto first = std::lower_bound(
        m_tiles.begin(), m_tiles.end(), kind, [](const Tile* t, int k) { return t->kind() < k; });
    auto position = static_cast<std::size_t>(first - m_tiles.begin());
    --m_unplaced[static_cast<std::size_t>(kind)];
    return { position, m_tiles.removeAt(position) };
}

void Divider::restore(const Taken& taken)
{
    m_tiles.insertAt(taken.position, taken.tile);
    ++m_unplaced[static_cast<std::size_t>(taken.tile->kind())];
}

void Divider::dividePairs()
{
    settle();
    const Tile* previous = nullptr;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const Tile* t = m_tiles[i];
        if (t->sameKind(previous)) {
            continue;
        }
        previous = t;
        if (m_unplaced[static_cast<std::size_t>(t->kind())] < 2) {
            continue;
        }
        Taken first = take(t->kind());
        Taken second = take(t->kind());
        m_pair.add(first.tile);
        m_pair.add(second.tile);
        onPairChosen();
        m_pair.clear();
        restore(second);
        restore(first);
        if (stopped()) {
            break;
        }
    }
}

void Divider::placeGroup(std::size_t index, int first, int second, int third)
{
    Taken a = take(first);
    Taken b = take(second);
    Taken c = take(third);
    m_melds.emplace_back(a.tile, b.tile, c.tile);
    divideMelds(index);
    m_melds.pop_back();
    restore(c);
    restore(b);
    restore(a);
}

void Divider::divideMelds(std::size_t start)
{
    settle();
    if (stopped()) {
        return;
    }
    bool placed = false;
    const Tile* previous = nullptr;
    for (std::size_t i = start; i < m_tiles.size() && !stopped(); ++i) {
        const Tile* t = m_tiles[i];
        if (t->sameKind(previous)) {
            continue;
        }
        previous = t;
        int k = t->kind();
        if (m_unplaced[static_cast<std::size_t>(k)] >= 3) {
            placeGroup(i, k, k, k);
            placed = true;
        }
        if (isNumberTile(t) && t->number() <= 7 && m_unplaced[static_cast<std::size_t>(k + 1)] > 0
            && m_unplaced[static_cast<std::size_t>(k + 2)] > 0) {
            placeGroup(i, k, k + 1, k + 2);
            placed = true;
        }
    }
    if (!placed && !stopped()) {
        onMeldsDone();
    }
}

void Divider::placePartial(std::size_t index, int first, int second)
{
    Taken a = take(first);
    Taken b = take(second);
    m_partials.emplace_back(a.tile, b.tile);
    dividePartials(index);
    m_partials.pop_back();
    restore(b);
    restore(a);
}

void Divider::dividePartials(std::size_t start)
{
    settle();
    if (stopped()) {
        return;
    }
    bool placed = false;
    const Tile* previous = nullptr;
    for (std::size_t i = start; i < m_tiles.size() && !stopped(); ++i) {
        const Tile* t = m_tiles[i];
        if (t->sameKind(previous)) {
            continue;
        }
        previous = t;
        int k = t->kind();
        if (m_unplaced[static_cast<std::size_t>(k)] >= 2) {
            placePartial(i, k, k);
            placed = true;
        }
        if (isNumberTile(t) && t->number() <= 8 && m_unplaced[static_cast<std::size_t>(k + 1)] > 0) {
            placePartial(i, k, k + 1);
            placed = true;
        }
        if (isNumberTile(t) && t->number() <= 7 && m_unplaced[static_cast<std::size_t>(k + 2)] > 0) {
            placePartial(i, k, k + 2);
            placed = true;
        }
    }
    if (!placed && !stopped()) {
        onPartialsDone();
    }
}

} // namespace tov::mj
