#pragma once

// Reads a seat's complete hand in every way it can be read (the standard
// division into a pair and groups, seven pairs, thirteen orphans), places the
// winning tile in every concealed group that can hold it, evaluates each
// reading and keeps the best. The seat runs one after each draw and on each
// tile it could win on.

#include "tov/mj/AgariResult.h"
#include "tov/mj/Divider.h"
#include "tov/mj/Tile.h"

#include <cstdint>

namespace tov::mj {

class Player;

class AgariParser : public Divider {
public:
    static constexpr std::uint32_t kRonFlag = 1;

    explicit AgariParser(const Player& seat);

    // With a tile: a ron (or robbed-quad) check of the concealed tiles plus
    // that tile. Without: a self-drawn check with the seat's drawn tile, which
    // is already in the hand. A hand with no winning reading gives a cleared
    // result.
    const AgariResult& parse(const Tile* tile);
    const AgariResult& best() const { return m_best; }

protected:
    void onPairChosen() override;
    // A complete standard reading when every tile is placed.
    void onMeldsDone() override;
    void onPartialsDone() override { }

private:
    bool isRon() const { return (m_ron & kRonFlag) != 0; }
    // Tries the reading as seven pairs; only a fully concealed fourteen-tile
    // hand of seven different pairs qualifies.
    void trySevenPairs(const Tiles& hand);
    void tryWinningTile(AgariResult& candidate);

    const Player* m_seat;
    AgariResult m_best;
    const Tile* m_winningTile = nullptr;
    std::uint32_t m_ron = 0;
};

} // namespace tov::mj
