/*
 * Converts by shifting, so the result does not depend on the host's own byte order.
 */
#include "kren/server/BigEndian.h"

namespace kren::server {

std::size_t writeBE32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // The cast keeps the low 8 bits: 0x01020304 appends 01, 02, 03, 04.
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
    return 4;
}

std::size_t writeBE64(std::vector<std::uint8_t>& out, const WordPair& value)
{
    return writeBE32(out, value.first) + writeBE32(out, value.second);
}

std::size_t readBE32(const std::uint8_t* bytes, std::uint32_t& value)
{
    // Each byte is widened first; shifting a promoted int by 24 could reach its sign bit.
    value = std::uint32_t { bytes[0] } << 24 | std::uint32_t { bytes[1] } << 16
        | std::uint32_t { bytes[2] } << 8 | std::uint32_t { bytes[3] };
    return 4;
}

std::size_t readBE64(const std::uint8_t* bytes, WordPair& value)
{
    return readBE32(bytes, value.first) + readBE32(bytes + 4, value.second);
}

} // namespace kren::server
