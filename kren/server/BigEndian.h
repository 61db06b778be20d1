#pragma once

// Big-endian 32-bit values in binary blobs (most significant byte first). The
// pair form is two such values, first then second. Each function answers the
// bytes written or read so that callers can advance through a blob; readers
// expect the caller to have checked that the bytes are there.

#include <cstdint>
#include <utility>
#include <vector>

namespace kren::server {

using WordPair = std::pair<std::uint32_t, std::uint32_t>;

std::size_t writeBE32(std::vector<std::uint8_t>& out, std::uint32_t value);
std::size_t writeBE64(std::vector<std::uint8_t>& out, const WordPair& value);
std::size_t readBE32(const std::uint8_t* bytes, std::uint32_t& value);
std::size_t readBE64(const std::uint8_t* bytes, WordPair& value);

} // namespace kren::server
