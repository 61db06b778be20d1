#pragma once

// Reads a seat's complete hand in every way it can be read (the standard
// division into a pair and groups, seven pairs, thirteen orphans), places the
// winning tile in every concealed group that can hold it, evaluates each
// reading and keeps the best. The seat runs one after each draw and on each
// tile it could win on.

#include "tov/mj/AgariResult.h"
#include "tov/mj/Divider.h"
#include "tov/mj/Tile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tov::mj {

class Player;

class AgariParser : public Divider {
public:
    static constexpr std::uint32_t kRonFlag = 1;

    explicit AgariParser(const Player& seat);
    // Parses for another seat from now on: a parser kept for many checks
    // keeps its buffers.
    void setSeat(const Player& seat) { m_seat = &seat; }

    // With a tile: a ron (or robbed-quad) check of the concealed tiles plus
    // that tile. Without: a self-drawn check with the seat's drawn tile, which
    // is already in the hand. A hand with no winning reading gives a cleared
    // result.
    const AgariResult& parse(const Tile* tile);
    const AgariResult& best() const { return m_best; }
    // Whether a number suit's nine counts, 0 to 4 each, go into triplets and
    // sequences with nothing left.
    static bool numbersInGroups(const std::uint8_t* counts);
    // Hands the best result over without copying its groups (the two
    // results trade their group buffers); what `best` holds afterwards is of
    // no use until the next parse.
    void moveBestTo(AgariResult& out);

protected:
    void onPairChosen() override;
    // A complete standard reading when every tile is placed.
    void onMeldsDone() override;
    void onPartialsDone() override { }
    // Every reading as the pair and groups that places every tile, tried in
    // the order the division reaches them. A derived parser may read them
    // through the division's own stages instead (`dividePairs`).
    virtual void readStandard();

private:
    bool isRon() const { return (m_ron & kRonFlag) != 0; }
    // Every reading of the divided hand of `handSize` tiles (before the
    // division left out missing ones).
    const AgariResult& readAll(const Tile* tile, std::size_t handSize);
    // Tries the divided tiles as seven pairs: the caller has checked that
    // they are fourteen, concealed, seven kinds held twice each.
    void trySevenPairs();
    void tryWinningTile(AgariResult& candidate);
    AgariResult& freshCandidate();
    // Bit k set where holding kind k as the pair leaves tiles that split
    // into groups; every bit for a hand past the tables. A pair
    // whose bit is clear leaves a tile unplaced in every division, so no
    // reading is lost by skipping it.
    std::uint64_t pairKindsToTry();
    // One pass over the hand (the tiles and `extra`, when there is one) for
    // every reading: per-kind counts, per-suit tiles, and what the special
    // readings ask.
    void readHand(const Tiles& hand, const Tile* extra);
    // The dora and red tiles that every reading holds.
    int doraOfHand() const;
    // Places groups from the `from`th held kind on.
    void readGroups(std::size_t from);
    void tryStandardReading();

    // A group placed by `readGroups`: a triplet of the kind, or the sequence
    // beginning with it.
    struct Block {
        int kind;
        bool triplet;
    };

    const Player* m_seat;
    // The seat and game as the readings see them, read once per parse.
    AgariSeat m_facts;
    AgariResult m_best;
    AgariResult m_candidate;
    const Tile* m_winningTile = nullptr;
    std::uint32_t m_ron = 0;
    std::uint64_t m_pairKinds = 0;
    bool m_hasBest = false;
    // Some table group was called.
    bool m_open = false;
    // The standard reading's state: tiles left per kind, how many plain
    // records the hand holds of each (they come first in tile order), the pair's
    // kind and the groups placed so far (six fill a hand of the largest size).
    // Counts fit a byte: a hand past Shanten::kMaxTiles is never read.
    std::array<std::uint8_t, Tile::kKindCount> m_left {};
    std::array<std::uint8_t, Tile::kKindCount> m_plainHeld {};
    std::size_t m_handTiles = 0;
    std::size_t m_redTiles = 0;
    std::size_t m_kindsHeld = 0;
    // The kinds held (bit k for kind k), and in a list in tile order.
    std::uint64_t m_heldSet = 0;
    std::array<std::uint8_t, Tile::kKindCount> m_heldKinds {};
    std::size_t m_heldCount = 0;
    bool m_orphansOnly = false;
    bool m_evenCountsOnly = false;
    // A kind past the table kinds or held five times, or more than fourteen tiles.
    bool m_pastTables = false;
    // Per suit; a fifth slot takes the hidden kind.
    std::array<int, 5> m_suitTiles {};
    int m_pairKind = 0;
    std::array<Block, 6> m_blocks {};
    std::size_t m_blockCount = 0;
};

} // namespace tov::mj
