#pragma once

// A table of four seats for the computer-player tests: the own seat is 0
// (code A0), the rules are the server's defaults, and commands are written as
// the server's lines ("0 sutehai B0 5m"). The bots here draw no random
// numbers (their random term is 0), so a decision follows from the table
// alone; the tests of the random choices seed the engine instead.

#include "kren/server/ai/AIBot.h"
#include "kren/server/ai/AIGentleMan.h"

#include "tov/Command.h"
#include "tov/mj/Game.h"
#include "tov/mj/Player.h"
#include "tov/server/Config.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace qvtest {

inline const tov::mj::Tile* tile(const char* text)
{
    const tov::mj::Tile* t = tov::mj::parseTile(text);
    if (t == nullptr) {
        throw std::invalid_argument(std::string("not a tile: ") + text);
    }
    return t;
}

inline tov::Command line(const std::string& text)
{
    tov::Command command;
    if (!command.parse(text)) {
        throw std::invalid_argument("not a command: " + text);
    }
    return command;
}

// The reply as the wire shows it after the number: "sutehai 5m tsumogiri".
inline std::string said(const tov::Command& reply)
{
    std::string text = reply.toString(false);
    const std::size_t blank = text.find(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}

template<class Base> class Unrandom : public Base {
public:
    using Base::Base;
    int randomRange(int low, int /*high*/) override { return low; }
    int random(int /*n*/) override { return 0; }
};

using FixedBot = Unrandom<kren::server::ai::AIBot>;
using FixedGentleMan = Unrandom<kren::server::ai::AIGentleMan>;

struct BotTable {
    std::shared_ptr<tov::mj::Game> game = std::make_shared<tov::mj::Game>();
    std::array<std::shared_ptr<tov::mj::Player>, 4> seats;

    BotTable()
    {
        game->setRules(std::make_shared<tov::server::Config>());
        for (int i = 0; i < 4; ++i) {
            seats[static_cast<std::size_t>(i)] = std::make_shared<tov::mj::Player>();
            game->setPlayer(i, seats[static_cast<std::size_t>(i)]);
        }
        game->startRound();
        for (auto& seat : seats) {
            seat->setRoundWind(tile("1z"));
        }
        own()->setSeatWind(tile("2z"));
        seats[1]->setSeatWind(tile("3z"));
        seats[2]->setSeatWind(tile("4z"));
        seats[3]->setSeatWind(tile("1z"));
    }

    const std::shared_ptr<tov::mj::Player>& own() const { return seats[0]; }

    // Thirteen (or any number of) tiles for the own seat, then an optional draw.
    void deal(const char* hand, const char* drawn = nullptr)
    {
        own()->resetRound();
        own()->setHand(tov::mj::Tiles(hand));
        if (drawn != nullptr) {
            game->setTurn(0);
            own()->draw(tile(drawn), false);
        }
    }
};

} // namespace qvtest
