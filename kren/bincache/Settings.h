#pragma once

// The constants the binary cache's packets are sealed and checked with, which
// the cache server must hold identically, and the cap on a fetched blob. They
// are settings: defaults() holds the values this project generated (see
// SettingsDefaults.cpp), and the game passes the ones of its settings store
// (kren::framework::Option::binaryCacheSettings). Never print or log them.

#include "engine/crypto/BlockCipher.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bincache {

// Byte order of the packet length in the packet key's digest input.
enum class LengthOrder : std::uint8_t { BigEndian, LittleEndian };

struct Settings {
    static constexpr std::size_t kCipherTableBytes = 256;
    static constexpr std::size_t kDigestTextBytes = 91;

    // The first 128 bytes are the payload key; all 256 feed every packet key.
    std::array<std::uint8_t, kCipherTableBytes> cipherTable {};
    // Appended to the request id and payload before digesting; 91 ASCII bytes.
    std::string digestText;
    LengthOrder lengthOrder = LengthOrder::LittleEndian;
    // A get whose answer announces a larger blob ends before anything is allocated.
    std::size_t maxBlobBytes = 0;
    // The block cipher's initial P-array and S-boxes (the engine's own by default).
    zek::crypto::BlockCipher::InitialTable cipherInitial {};

    static const Settings& defaults();
};

} // namespace bincache
