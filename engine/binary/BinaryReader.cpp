/*
 * Copies bytes out of a borrowed block and tracks a position. Read, seek and reset all keep that
 * position at or below the size, so size minus position cannot wrap.
 */
#include "engine/binary/BinaryReader.h"

#include <cstring>

namespace zek::binary {

BinaryReader::BinaryReader(const void* data, std::uint32_t size)
    : m_data(static_cast<const std::uint8_t*>(data))
    , m_size(data == nullptr ? 0 : size)
{
}

BinaryReader::~BinaryReader() = default;

std::uint32_t BinaryReader::read(void* destination, std::uint32_t length)
{
    // With 10 bytes and position 8, a request for 5 copies 2.
    if (length > m_size - m_position)
        length = m_size - m_position;
    // A null destination copies nothing and leaves the position where it was.
    if (length == 0 || destination == nullptr)
        return 0;
    std::memcpy(destination, m_data + m_position, length);
    m_position += length;
    return length;
}

bool BinaryReader::seek(std::uint32_t position)
{
    if (position >= m_size) {
        m_position = m_size;
        return false;
    }
    m_position = position;
    return true;
}

void BinaryReader::reset(const std::uint8_t* data, std::uint32_t size)
{
    m_data = data;
    m_size = data == nullptr ? 0 : size;
    m_position = 0;
}

} // namespace zek::binary
