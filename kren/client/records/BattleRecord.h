#pragma once

// One finished game as the settings store remembers it for the guide choice.
// The client fills the game's id, area and times when the game starts and
// the players, rank and points when it ends, then hands the record to the
// store; from then on the record is read only, by any thread.

#include "tov/bignum.h"

#include <cstdint>
#include <string>

namespace kren::client {

struct BattleRecord {
    std::string gameId; // id of the game on the game server
    std::uint32_t area = 0; // area number of the table
    std::int64_t startTime = 0; // start of the game
    std::int64_t endTime = 0; // end of the game
    std::uint32_t playerNum = 0; // players at the table
    std::uint32_t rank = 0; // placing of the local player
    tov::Bignum point; // final points of the local player
};

} // namespace kren::client
