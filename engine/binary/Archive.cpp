/*
 * Reads a chunk archive's entry table in place and finds entries by tag and key. The constructor
 * sets m_count only once the table is known to fit, and entryAt, which the walk and the search
 * both go through, relies on that count as its bound. Data windows are not checked until entryData
 * is asked for one.
 */
#include "engine/binary/Archive.h"

#include "engine/file/ByteOrder.h"

namespace zek::binary {

Archive::Archive(const std::uint8_t* data, std::uint32_t size)
    : m_data(data)
    , m_size(data == nullptr ? 0 : size)
{
    if (m_size < kHeaderBytes)
        return;
    const std::uint32_t count = file::loadLittleEndian32(m_data + 8);
    // Checked by division so a huge count cannot wrap the product.
    if (count > (m_size - kHeaderBytes) / kEntryBytes)
        return;
    m_count = count;
    m_valid = true;
}

std::optional<ArchiveEntry> Archive::entryAt(std::uint32_t index) const
{
    if (index >= m_count)
        return std::nullopt;
    const std::uint8_t* row = m_data + kHeaderBytes + kEntryBytes * index;
    return ArchiveEntry { file::loadLittleEndian32(row), file::loadLittleEndian32(row + 4),
        file::loadLittleEndian32(row + 8), file::loadLittleEndian32(row + 12), index };
}

std::optional<ArchiveEntry> Archive::nextEntry(const std::optional<ArchiveEntry>& entry) const
{
    return entryAt(entry ? entry->index + 1 : 0);
}

std::optional<ArchiveEntry> Archive::findEntry(std::uint32_t tag, std::uint32_t key) const
{
    for (auto entry = nextEntry(); entry; entry = nextEntry(entry)) {
        // Table order beats an exact match: a row with key 0 ahead of a row with key 5 answers a
        // search for 5.
        if (entry->tag == tag && (key == 0 || entry->key == 0 || entry->key == key))
            return entry;
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> Archive::entryData(const ArchiveEntry& entry) const
{
    // Subtracting after the first test cannot wrap, as offset + size could. In 100 bytes, offset
    // 90 with size 20 fails because only 10 are left.
    if (entry.offset > m_size || entry.size > m_size - entry.offset)
        return std::nullopt;
    return std::span<const std::uint8_t>(m_data + entry.offset, entry.size);
}

} // namespace zek::binary
