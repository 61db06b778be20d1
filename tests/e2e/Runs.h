#pragma once

// The drive's runs: what the scripted servers answer and what the player does, from the started
// program to the moment the drive quits it through its menu. `--run NAME` picks one; the first is
// the default.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class Drive;

struct Run {
    // The secure game server's script after its header (tests/peers/secure_game_server.py).
    std::string gameScript;
    // The web service's replies, in the order the program asks.
    nlohmann::json webReplies;
    std::function<void(Drive&)> play;
    // How the run reaches the home screen; empty: the way every run begins (Drive::toHome).
    std::function<void(Drive&)> toHome = {};
    // The run sits at a table, whose seats fetch their pictures from the binary cache.
    bool seatsFetchPictures = true;
    // What the scripted web peer must have received by the quit, by name (krentest::receivedNames),
    // in order; empty: not checked.
    std::vector<std::string> webRequests = {};
};

// A script of tests/e2e by its file name; fails the drive when it is missing or has no game end.
std::string readScript(const std::string& name);

// A whole game of four hands with every kind of turn, the final standings and home again
// (whole_game.peer).
Run wholeGame(std::uint32_t ownId);
// One hand to its result, the final standings and home again (one_hand.peer).
Run oneHand(std::uint32_t ownId);
// That hand's web replies, and its play from the call prompt after the first discard (2z) on.
nlohmann::json oneHandWebReplies(std::uint32_t ownId);
void playOneHandAfterTheFirstDiscard(Drive& drive);
// The same hand with the game-server connection cut while its first discard prompt is open
// (reconnect.peer): the program reconnects and the game goes on to its end.
Run reconnect(std::uint32_t ownId);

// Maintenance and refusals at login, each answered as a player would, then the login that holds
// (LoginRun.cpp).
Run logins(std::uint32_t ownId);
// Of those, the game server's refusal alone, then the login that holds: the sanitized build's
// share of the refusals.
Run gameRefusal(std::uint32_t ownId);

inline const std::vector<std::pair<std::string, Run (*)(std::uint32_t)>> runs = {
    { "game", wholeGame },
    { "one-hand", oneHand },
    { "logins", logins },
    { "game-refusal", gameRefusal },
    { "reconnect", reconnect },
};

} // namespace e2e
