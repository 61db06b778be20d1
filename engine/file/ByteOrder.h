#pragma once

// Fixed byte-order reads and writes of 32-bit words, independent of the host.
// Resource data is little-endian; the ".bin" trailer and the cipher words are
// big-endian.

#include <bit>
#include <cstdint>

namespace zek::file {

inline std::uint32_t loadLittleEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

inline std::uint32_t loadBigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8
        | std::uint32_t(bytes[3]);
}

inline float loadLittleEndianFloat(const std::uint8_t* bytes)
{
    return std::bit_cast<float>(loadLittleEndian32(bytes));
}

inline void storeLittleEndian32(std::uint8_t* bytes, std::uint32_t word)
{
    bytes[0] = static_cast<std::uint8_t>(word);
    bytes[1] = static_cast<std::uint8_t>(word >> 8);
    bytes[2] = static_cast<std::uint8_t>(word >> 16);
    bytes[3] = static_cast<std::uint8_t>(word >> 24);
}

inline void storeBigEndian32(std::uint8_t* bytes, std::uint32_t word)
{
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
}

} // namespace zek::file
