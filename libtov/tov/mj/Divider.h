#pragma once

// Enumerates the ways a set of concealed tiles splits into a pair, complete
// groups and two-tile partial shapes. The recursion calls virtual hooks at
// fixed points; the shanten counter and the winning-hand parser fill them in.
//
// Every branch takes tiles out of the sorted unplaced list in place and puts
// them back at the positions they came from, which restores the list exactly,
// so the enumeration allocates nothing once its stacks have grown to the
// hand's size. Tiles skipped at a level (left of the current index) stay
// unplaced in that branch; a leaf is reached only when nothing more can be
// placed at or after the current index.

#include "tov/mj/Mentsu.h"
#include "tov/mj/PartialShape.h"
#include "tov/mj/Tile.h"
#include "tov/mj/Tiles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tov::mj {

class Divider {
public:
    static constexpr std::uint32_t kStopFlag = 1;

    Divider();
    virtual ~Divider() = default;

    // Clears the stop flag, takes a sorted copy of the tiles (missing tiles
    // are left out) and empties the pair, groups and partial shapes.
    void reset(const Tiles& tiles);
    // The same for the plain records of kinds 0..33 held these many times,
    // at most four each (`present` has bit k set where counts[k] > 0),
    // without a sort.
    void resetPlain(const std::uint8_t* counts, std::uint64_t present);
    // The same, but the unplaced list and the per-kind counts are built only
    // when something first reads or divides them: a count that its tables
    // settle never needs them. `counts` is copied (kinds 0..33).
    void resetPlainDeferred(const std::uint8_t* counts, std::uint64_t present);
    // `reset` with the copy sorted only when something first reads or
    // divides the tiles.
    void resetDeferred(const Tiles& tiles);
    // The same for the tiles and one more (none adds nothing).
    void resetDeferred(const Tiles& tiles, const Tile* extra);

    // The pair stage: each kind held twice or more, in tile order, becomes the
    // pair in turn and `onPairChosen` runs.
    void dividePairs();
    // The group stage from index `start` of the unplaced tiles; `onMeldsDone`
    // where no group can be placed.
    void divideMelds(std::size_t start);
    // The partial stage from index `start`; `onPartialsDone` where no partial
    // shape can be placed.
    void dividePartials(std::size_t start);

    std::size_t size() const
    {
        settle();
        return m_tiles.size();
    }
    const Tile* get(std::size_t i) const
    {
        settle();
        return m_tiles[i];
    }
    const Tiles& tiles() const
    {
        settle();
        return m_tiles;
    }
    bool hasPair() const { return !m_pair.empty(); }
    const Tiles& pair() const { return m_pair; }
    const std::vector<Mentsu>& melds() const { return m_melds; }
    const std::vector<PartialShape>& partials() const { return m_partials; }
    std::uint32_t stopFlags() const { return m_stop; }

    // Copies of the tile's kind among the unplaced tiles, the pair, the groups
    // and the partial shapes. The division only moves tiles between those, so
    // this is the count of the tiles given to `reset`.
    int countInDivision(const Tile* tile) const;

protected:
    virtual void onPairChosen() { }
    virtual void onMeldsDone() { }
    virtual void onPartialsDone() { }

    // Ends the enumeration early; `reset` clears it.
    void requestStop() { m_stop |= kStopFlag; }

private:
    using KindCounts = std::array<std::int32_t, Tile::kKindCount>;

    struct Taken {
        std::size_t position;
        const Tile* tile;
    };

    bool stopped() const { return (m_stop & kStopFlag) != 0; }
    // Builds what `resetPlainDeferred` left for later. Reading builds it too,
    // so two threads must not read one divider that has just been reset.
    void settle() const
    {
        if (m_deferred != Deferred::None) {
            const_cast<Divider*>(this)->settleDeferred();
        }
    }
    void settleDeferred();
    void fillPlain(const std::uint8_t* counts, std::uint64_t present);
    // Removes the first unplaced tile of the kind; the caller restores it.
    Taken take(int kind);
    void restore(const Taken& taken);
    void placeGroup(std::size_t index, int first, int second, int third);
    void placePartial(std::size_t index, int first, int second);

    std::uint32_t m_stop = 0;
    Tiles m_tiles;
    Tiles m_pair;
    std::vector<Mentsu> m_melds;
    std::vector<PartialShape> m_partials;
    KindCounts m_unplaced {};
    KindCounts m_inDivision {};
    // What a deferred reset left: nothing, plain counts or a tile list.
    enum class Deferred : std::uint8_t { None, Plain, List };
    Deferred m_deferred = Deferred::None;
    std::uint64_t m_deferredPresent = 0;
    std::array<std::uint8_t, 34> m_deferredCounts {};
    Tiles m_deferredTiles;
};

} // namespace tov::mj
