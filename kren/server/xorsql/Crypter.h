#pragma once

// A byte transform by stream position, used to scramble the game-server
// stream and the pages of scrambled SQLite files. `length` bytes of `buffer`
// are changed in place, the first one being at stream position `position`.

#include <cstdint>

namespace kren::server::xorsql {

class Crypter {
public:
    virtual ~Crypter() = default;
    virtual void decrypt(std::uint8_t* buffer, std::uint32_t length, std::uint32_t position) const = 0;
    virtual void encrypt(std::uint8_t* buffer, std::uint32_t length, std::uint32_t position) const = 0;
};

} // namespace kren::server::xorsql
