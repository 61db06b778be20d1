#pragma once

// The ".vcd" sound container: a small big-endian header in front of an Ogg
// or RIFF WAVE payload, carrying loop points and a scramble seed.
//
//   0  "VCD", 1 byte not examined     8  header size (version 1: uint16, else uint32)
//   4  version (uint16)              12  n entries of 16 bytes: uint32 kind, 12 bytes
//   6  entry count n (uint16)            kind 1 loop {end, start, third}, kind 2 seed
//
// The header is converted in place to host order (byte 0 becomes 0, so a
// second object over the same loaded bytes sees it is done) and the payload
// descrambled in place (the seed is then zeroed). Every size and count is
// checked against the resource before a byte is touched; a header that runs
// past the resource is rejected and left as it is. The caller serialises the
// two steps over one buffer.

#include "sound/vcd/VcdSettings.h"

#include <cstdint>

namespace vk::sound::vcd {

inline constexpr int kEntryKindLoop = 1;
inline constexpr int kEntryKindSeed = 2;

// The header after conversion, as the sound object reads it.
struct VcdHeader {
    int version = 0;
    int entryCount = 0;
    int headerSize = 0; // the offset of the payload
    bool hasLoop = false;
    std::int32_t loopEnd = 0; // frames; 0 or less means no loop
    std::int32_t loopStart = 0; // frames

    // Playback loops by the header only with a loop entry whose end is above 0.
    bool loops() const { return hasLoop && loopEnd > 0; }
};

// True when data starts with the magic or with the zero byte of a converted header.
bool isHeaded(const std::uint8_t* data, int size);

// Converts the header in place (nothing to do when byte 0 is already 0). 0 on
// success, -1 when the header, its entries or the header size run past size.
int convertHeader(std::uint8_t* data, int size);

// Reads a converted header; false when it does not fit in size.
bool readHeader(const std::uint8_t* data, int size, VcdHeader& out);

// Descrambles the payload of a converted header in place when its first seed
// entry is not all zero, then zeroes the seed. 0 done (or nothing to do), -1
// when the header does not fit, -2 when the key digest cannot be made.
int descramblePayload(std::uint8_t* data, int size, const VcdSettings& settings = VcdSettings::defaults());

// The key of a seed: the MD5 digest of the 12 seed bytes and the constant table.
bool deriveKey(const std::uint8_t (&seed)[12], const VcdSettings& settings, std::uint8_t (&key)[16]);

} // namespace vk::sound::vcd
