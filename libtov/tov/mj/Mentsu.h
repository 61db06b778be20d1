#pragma once

// A group of tiles: the groups the hand division places, and the called or
// concealed groups a seat holds on the table. A plain value; the kind and
// base fu follow from the tiles at construction.

#include "tov/mj/Tiles.h"

#include <cstdint>

namespace tov::mj {

class Mentsu {
public:
    enum class Kind : std::int32_t { None = 0, Pair = 1, Sequence = 2, Triplet = 3, Quad = 4 };

    static constexpr std::uint32_t kRonFlag = 1;

    // Copies and sorts the tiles, then classifies them; `called` is the tile
    // taken from another seat's discard, none for a concealed group.
    explicit Mentsu(const Tiles& tiles, const Tile* called = nullptr);
    // A concealed group of three tiles.
    Mentsu(const Tile* a, const Tile* b, const Tile* c);
    // A concealed pair (no `c`), triplet or sequence whose tiles the caller
    // has checked are one and gives in tile order, as the hand parser places
    // them: nothing to sort or classify.
    struct InOrder { };
    Mentsu(InOrder, Kind kind, const Tile* a, const Tile* b, const Tile* c = nullptr);

    const Tiles& tiles() const { return m_tiles; }
    Kind kind() const { return m_kind; }
    const Tile* calledTile() const { return m_called; }
    std::int32_t baseFu() const { return m_baseFu; }
    std::int32_t waitFu() const { return m_waitFu; }
    std::uint32_t flags() const { return m_flags; }
    bool isRon() const { return (m_flags & kRonFlag) != 0; }

    // A concealed triplet or quad not completed by ron scores double its base
    // fu; any other group its base fu plus the wait fu.
    std::int32_t fu() const { return isConcealedTriplet() ? m_baseFu * 2 : m_baseFu + m_waitFu; }
    bool isConcealedTriplet() const
    {
        return m_called == nullptr && (m_kind == Kind::Triplet || m_kind == Kind::Quad) && !isRon();
    }
    bool isConcealed() const { return m_called == nullptr; }
    bool isPair() const { return m_kind == Kind::Pair; }
    bool isSequence() const { return m_kind == Kind::Sequence; }
    bool isTriplet() const { return m_kind == Kind::Triplet; }
    bool isQuad() const { return m_kind == Kind::Quad; }
    bool isZeroFu() const { return fu() == 0; }

    // Appends the fourth tile to a triplet, making it a quad. A tile of
    // another kind, or a group that is not a triplet, is left as it is.
    void addKan(const Tile* tile);

    // Records that `winning` completed this group, by ron or not.
    void setWinning(const Tile* winning, bool byRon);
    void clearWinning();

private:
    void classify();

    Tiles m_tiles;
    const Tile* m_called = nullptr;
    Kind m_kind = Kind::None; // after the pointer: no padding, 56 bytes in all
    std::int32_t m_baseFu = 0;
    std::int32_t m_waitFu = 0;
    std::uint32_t m_flags = 0;
};

} // namespace tov::mj
