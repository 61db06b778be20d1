/*
 * Works out what a group of tiles is and the fu it carries. Construction settles the kind and base
 * fu, addKan raises both for a triplet, and setWinning adds what depends on the last tile. The
 * doubling for a concealed group is left to fu(), so the base stored here must not include it.
 */
#include "tov/mj/Mentsu.h"

namespace tov::mj {

namespace {

constexpr std::int32_t kTripletFu = 2;
constexpr std::int32_t kQuadFu = 8;
constexpr std::int32_t kWaitFu = 2;

bool allOfKind(const Tiles& tiles, const Tile* first)
{
    for (const Tile* t : tiles) {
        if (!first->sameKind(t)) {
            return false;
        }
    }
    return true;
}

// `tile` is of the kind of `first`'s `next` (n): n numbers on in the same
// number suit. Kinds of a number suit are consecutive, so that is the kind n
// on, below 10.
bool isNumberAfter(const Tile* first, const Tile* tile, int n)
{
    // The limit of 9 stops a run from crossing suits: a 9 and the next suit's 1 are neighbouring
    // kinds, but 9 + 1 is 10.
    const bool numbered = first->suit() >= Tile::kCharacters && first->suit() <= Tile::kBamboo;
    return numbered && first->number() + n <= 9 && tile != nullptr && tile->kind() == first->kind() + n;
}

} // namespace

Mentsu::Mentsu(const Tiles& tiles, const Tile* called)
    : m_tiles(tiles)
    , m_called(called)
{
    // The run test reads the tiles by position, so 5-3-4 must become 3-4-5 first.
    m_tiles.sort();
    classify();
}

Mentsu::Mentsu(const Tile* a, const Tile* b, const Tile* c)
{
    m_tiles.add(a);
    m_tiles.add(b);
    m_tiles.add(c);
    m_tiles.sort();
    classify();
}

Mentsu::Mentsu(InOrder, Kind kind, const Tile* a, const Tile* b, const Tile* c)
    : m_kind(kind)
{
    m_tiles.add(a);
    m_tiles.add(b);
    if (c != nullptr) {
        m_tiles.add(c);
    }
    // Pairs and sequences keep base fu 0. A quad would too, so it must not be built this way.
    if (kind == Kind::Triplet) {
        m_baseFu = kTripletFu * (a->isTerminalOrHonor() ? 2 : 1);
    }
}

void Mentsu::classify()
{
    m_kind = Kind::None;
    m_baseFu = 0;
    const Tile* first = m_tiles.empty() ? nullptr : m_tiles[0];
    if (first == nullptr) {
        return;
    }
    switch (m_tiles.size()) {
    case 2:
        if (first->sameKind(m_tiles[1])) {
            m_kind = Kind::Pair;
        }
        break;
    case 3:
        if (first->sameKind(m_tiles[1]) && first->sameKind(m_tiles[2])) {
            m_kind = Kind::Triplet;
            m_baseFu = kTripletFu;
        } else if (isNumberAfter(first, m_tiles[1], 1) && isNumberAfter(first, m_tiles[2], 2)) {
            m_kind = Kind::Sequence;
        }
        break;
    case 4:
        if (allOfKind(m_tiles, first)) {
            m_kind = Kind::Quad;
            m_baseFu = kQuadFu;
        }
        break;
    default:
        break;
    }
    // A triplet of terminals or honors goes from 2 to 4, a quad from 8 to 16.
    if ((m_kind == Kind::Triplet || m_kind == Kind::Quad) && first->isTerminalOrHonor()) {
        m_baseFu *= 2;
    }
}

void Mentsu::addKan(const Tile* tile)
{
    if (m_kind != Kind::Triplet || tile == nullptr || !m_tiles[0]->sameKind(tile)) {
        return;
    }
    m_tiles.add(tile);
    m_kind = Kind::Quad;
    // Computed afresh from the quad value, not from the triplet's fu. The called tile is
    // untouched, so a concealed group stays concealed.
    m_baseFu = kQuadFu * (tile->isTerminalOrHonor() ? 2 : 1);
}

void Mentsu::setWinning(const Tile* winning, bool byRon)
{
    // A win without ron clears an earlier ron mark. For a concealed triplet the mark ends the
    // doubling in fu(): base 2 counts 4 without it, 2 with it.
    m_flags = byRon ? (m_flags | kRonFlag) : (m_flags & ~kRonFlag);
    m_waitFu = 0;
    if (m_kind == Kind::Pair) {
        m_waitFu = kWaitFu; // single wait
    } else if (m_kind == Kind::Sequence && winning != nullptr) {
        // Two-sided only when the open end was taken: the low tile of a run
        // below 7-8-9, or the high tile of a run above 1-2-3.
        bool lowOpen = m_tiles[0]->sameKind(winning) && winning->number() < 7;
        bool highOpen = m_tiles[2]->sameKind(winning) && winning->number() > 3;
        // Taking 4 for 4-5-6 costs nothing; taking 7 for 7-8-9, 3 for 1-2-3 or any middle tile
        // gives 2.
        m_waitFu = (lowOpen || highOpen) ? 0 : kWaitFu;
    } else if (m_kind == Kind::Sequence) {
        // Without a winning tile the run is counted as a closed wait.
        m_waitFu = kWaitFu;
    }
}

void Mentsu::clearWinning()
{
    m_flags &= ~kRonFlag;
    m_waitFu = 0;
}

} // namespace tov::mj
