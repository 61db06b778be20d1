#pragma once

// Writes ".vcd" sound containers: the big-endian header with its entries (a
// loop entry, a scramble seed, entries of other kinds), then the payload,
// enciphered when a non-zero seed is given. The cipher table and the constant
// table are the sound library's (vk::sound::vcd::VcdSettings); the caller
// passes them in.

#include "engine/crypto/BlockCipher.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace content {

struct VcdEntry {
    std::uint32_t kind = 0;
    std::array<std::uint8_t, 12> data {}; // as stored: kind 1 holds three big-endian words
};

struct VcdLayout {
    std::uint16_t version = 2; // version 1 stores the header size in 16 bits
    std::optional<std::uint32_t> loopEnd; // frames; with loopStart and loopThird, a kind-1 entry
    std::uint32_t loopStart = 0;
    std::uint32_t loopThird = 0;
    std::optional<std::array<std::uint8_t, 12>> seed; // a kind-2 entry
    std::vector<VcdEntry> extraEntries; // written after the others
    std::uint32_t padding = 0; // bytes between the entries and the payload
};

struct VcdKeyTables {
    const zek::crypto::BlockCipher::InitialTable& table;
    std::span<const std::uint8_t> constant; // 16384 bytes
};

// Empty when the layout cannot be stored (too many entries, a header size
// beyond 16 bits for version 1) or the key digest cannot be made.
std::optional<std::vector<std::uint8_t>> writeVcd(
    std::span<const std::uint8_t> payload, const VcdLayout& layout, const VcdKeyTables& keys);

} // namespace content
