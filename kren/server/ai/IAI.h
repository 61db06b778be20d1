#pragma once

// What the battle asks of a computer player that plays the local seat: it is
// shown the server's table commands as they arrive and, at each prompt
// ("naki?", "sutehai?", "tenpai?"), builds the answer a person's click would
// have built. Answers carry no sequence number; the game-server client numbers
// them when it sends them. The building blocks of the decisions are part of
// the interface so that a derived player replaces only what it plays
// differently.
//
// Threads: everything runs on the update thread of the battle.

#include "tov/Command.h"
#include "tov/mj/Tile.h"
#include "tov/mj/Tiles.h"
#include "tov/mj/TilesList.h"

#include <map>

namespace kren::server::ai {

// Discard scores per tile record, ordered like the tile table (suit, number,
// plain before red).
using ScoreMap = std::map<const tov::mj::Tile*, int, tov::mj::TileOrder>;

class IAI {
public:
    virtual ~IAI() = default;

    // Table commands, each the whole server command.
    virtual void onKyokuStart(const tov::Command& command) = 0;
    virtual void onTileShown(const tov::Command& command) = 0;
    virtual void onTsumo(const tov::Command& command) = 0;
    virtual void onSutehai(const tov::Command& command) = 0;
    virtual void onRichi(const tov::Command& command) = 0;
    virtual void onHaipai(const tov::Command& command) = 0;
    virtual void onOpen(const tov::Command& command) = 0;
    virtual void onPoint(const tov::Command& command) = 0;

    // Prompts, each answered by a reply command.
    virtual tov::Command answerCall(const tov::Command& prompt) = 0;
    virtual tov::Command answerDiscard(const tov::Command& prompt) = 0;
    virtual tov::Command answerTenpai(const tov::Command& prompt) = 0;

    // Fills the cleared map with a score per distinct record of the hand;
    // the lowest score is the discard.
    virtual void scoreDiscards(ScoreMap& scores, const tov::mj::Tiles& hand) = 0;
    virtual int doraValue(const tov::mj::Tile* tile) = 0;
    virtual const tov::mj::Tile* chooseDiscard() = 0;
    virtual bool wants(int index) = 0;
    virtual bool wantsRichi(const tov::mj::Tile* tile) = 0;
    // Uniform over [low, high]; random(n) over [0, n - 1].
    virtual int randomRange(int low, int high) = 0;
    virtual int random(int n) = 0;
    // One way to make a call out of the listed ones, or an empty list for none.
    virtual tov::mj::Tiles chooseCandidate(const tov::mj::TilesList& candidates, int bias) = 0;
    virtual bool isPass(const tov::Command& reply) = 0;

    virtual tov::Command decideRon(const tov::mj::Tile* tile) = 0;
    virtual tov::Command decidePon(const tov::mj::Tile* tile) = 0;
    virtual tov::Command decideChi(const tov::mj::Tile* tile) = 0;
    virtual tov::Command decideKan(const tov::mj::Tile* tile) = 0;
    virtual tov::Command decideAnkan(const tov::mj::Tile* tile) = 0;
    virtual tov::Command decideKakan(const tov::mj::Tile* tile) = 0;
    virtual tov::Command decideTsumo() = 0;
};

} // namespace kren::server::ai
