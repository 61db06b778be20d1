#pragma once

// Writes a chunk list: records of {chunk id, payload} closed by a 0 id, all
// little-endian. The payload layout of each id is the reader's business;
// this writer only lays down the values in the order given.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace content {

class ChunkListWriter {
public:
    ChunkListWriter& chunk(std::uint32_t id) { return u32(id); }
    ChunkListWriter& u32(std::uint32_t value);
    ChunkListWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    ChunkListWriter& f32(float value);
    ChunkListWriter& raw(std::span<const std::uint8_t> bytes);
    ChunkListWriter& raw(std::string_view bytes);
    // The closing 0 id; a list may also end with its entry instead.
    ChunkListWriter& end() { return u32(0); }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace content
