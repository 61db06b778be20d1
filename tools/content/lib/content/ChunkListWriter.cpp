/*
 * Appends values to one byte buffer in call order, with signed and float values passing through
 * u32 as their bit patterns. Raw bytes go in without a length or padding, so the caller must add
 * whatever the reader expects.
 */
#include "content/ChunkListWriter.h"

#include "engine/file/ByteOrder.h"

#include <bit>

namespace content {

ChunkListWriter& ChunkListWriter::u32(std::uint32_t value)
{
    std::uint8_t word[4];
    zek::file::storeLittleEndian32(word, value);
    m_bytes.insert(m_bytes.end(), word, word + 4);
    return *this;
}

ChunkListWriter& ChunkListWriter::f32(float value)
{
    return u32(std::bit_cast<std::uint32_t>(value));
}

ChunkListWriter& ChunkListWriter::raw(std::span<const std::uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ChunkListWriter& ChunkListWriter::raw(std::string_view bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

} // namespace content
