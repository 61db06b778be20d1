#pragma once

// The values the game-server connection shares with the game server: the
// key stream that scrambles the stream before login, the pass phrase the
// AES cipher starts with, the salt of the key derivation and the version text
// of the login. They are settings: defaults() holds the values this project
// chose, and the game context passes the ones of its settings store
// (kren::framework::Option::serverSettings). Never print or log them.

#include <array>
#include <cstdint>
#include <string>

namespace kren::server {

struct ServerSettings {
    std::uint32_t keyStreamSeed = 0;
    std::uint32_t keyStreamLength = 0; // bytes; 0 leaves the stream unscrambled
    std::string initialPassphrase; // 16 printable ASCII characters
    std::array<std::uint8_t, 8> keySalt {};
    std::string version; // sent with every login
    // Refuse to log in when no usable public key was given, instead of
    // sending the login with empty credentials.
    bool requireLoginKey = false;

    // The project's own values (see ServerDefaults.cpp).
    static const ServerSettings& defaults();
};

} // namespace kren::server
