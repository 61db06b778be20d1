#pragma once

// A game and seats for the state, scoring and call tests: a game whose wall
// count is set by the test and which records what it is told, a seat that
// records its hooks, and a small script of table actions so that a hand is
// brought to its winning moment through the seat's real operations.
//
// Script tokens, separated by spaces:
//   -9m        discard 9m
//   R9m        discard 9m declaring riichi
//   +9m        draw 9m
//   (2m3m)1m   the server's group text, then the called tile (optional)

#include "tov/mj/Game.h"
#include "tov/mj/Player.h"
#include "tov/server/Config.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

class TestGame : public tov::mj::Game {
public:
    int wallCount() const override { return wall; }
    void onTileSeen(const tov::mj::Tile* tile) override { seen.push_back(tile); }
    void onTurnChanged(int newSeat, int oldSeat) override { turns.emplace_back(newSeat, oldSeat); }
    void onPlayerRemoved(const std::shared_ptr<tov::mj::Player>& seat) override { removed.push_back(seat); }

    int wall = -1;
    std::vector<const tov::mj::Tile*> seen;
    std::vector<std::pair<int, int>> turns;
    std::vector<std::shared_ptr<tov::mj::Player>> removed;
};

class RecordingPlayer : public tov::mj::Player {
public:
    void onHandShown(const tov::mj::Tiles& tiles) override { shown.push_back(tiles.toString()); }
    void onQuadAdded(const std::shared_ptr<tov::mj::Mentsu>& group, const tov::mj::Tile* tile) override
    {
        quadsAdded.emplace_back(group, tile);
    }
    void onGameChanged(const std::shared_ptr<tov::mj::Game>& previous) override
    {
        previousGames.push_back(previous.get()); // by identity: a shared copy would keep the game alive
    }
    void onGameCleared() override { ++cleared; }
    void onPointsSet(const tov::Bignum& value) override { pointsSet.push_back(value.toString()); }
    void onPointsAdded(const tov::Bignum& value) override { pointsAdded.push_back(value.toString()); }
    void onDiscarded(const std::shared_ptr<tov::mj::DiscardRecord>& record) override
    {
        discarded.push_back(record);
    }

    std::vector<std::string> shown;
    std::vector<std::pair<std::shared_ptr<tov::mj::Mentsu>, const tov::mj::Tile*>> quadsAdded;
    std::vector<const tov::mj::Game*> previousGames;
    int cleared = 0;
    std::vector<std::string> pointsSet;
    std::vector<std::string> pointsAdded;
    std::vector<std::shared_ptr<tov::mj::DiscardRecord>> discarded;
};

inline const tov::mj::Tile* tile(const char* text)
{
    const tov::mj::Tile* t = tov::mj::parseTile(text);
    if (t == nullptr) {
        throw std::invalid_argument(std::string("not a tile: ") + text);
    }
    return t;
}

// One game with the server's default rules and seats placed on demand.
struct Table {
    Table()
    {
        game->setGameId("game-1");
        game->setRules(std::make_shared<tov::server::Config>());
    }

    std::shared_ptr<RecordingPlayer> seat(int index)
    {
        auto player = std::make_shared<RecordingPlayer>();
        game->setPlayer(index, player);
        return player;
    }

    std::shared_ptr<TestGame> game = std::make_shared<TestGame>();
};

// Applies a script of table actions to the seat (see the file comment).
inline void play(tov::mj::Game& game, tov::mj::Player& seat, const std::string& script)
{
    std::istringstream tokens(script);
    std::string token;
    while (tokens >> token) {
        const char action = token[0];
        if (action == '-' || action == 'R') {
            tov::mj::DiscardRecord record { tile(token.c_str() + 1), 0 };
            if (action == 'R') {
                record.flags |= tov::mj::DiscardRecord::kRiichi;
            }
            game.discard(seat, record);
        } else if (action == '+') {
            seat.draw(tile(token.c_str() + 1), false);
        } else if (action == '(' || action == '<' || action == '[') {
            const std::size_t end = token.find_first_of(")>]");
            const std::string called = token.substr(end + 1);
            if (!seat.openMeld(token.substr(0, end + 1), called.empty() ? nullptr : tile(called.c_str()))) {
                throw std::invalid_argument("bad group text: " + token);
            }
        } else {
            throw std::invalid_argument("bad script token: " + token);
        }
    }
}

} // namespace qvtest
