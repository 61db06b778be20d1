#pragma once

// A chunk archive in memory, with its size. Layout (little-endian, offsets
// from byte 0):
//
//    0   8  not read (the content tools store a signature and the total size)
//    8   4  entry count N
//   12  16N entry table: tag, key, data offset, data size
//
// Data blocks may lie anywhere, in any order, and may themselves be archives
// (whose offsets count from their own byte 0). An archive whose table does not
// fit its size is invalid and has no entries; entryData refuses an entry
// whose window leaves the archive.

#include "engine/binary/ArchiveEntry.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zek::binary {

// Tag of an entry whose data is a chunk list.
inline constexpr std::uint32_t kChunkListTag = 0x3ef639a6;

class Archive {
public:
    static constexpr std::uint32_t kHeaderBytes = 12;
    static constexpr std::uint32_t kEntryBytes = 16;

    Archive() = default;
    Archive(const std::uint8_t* data, std::uint32_t size);

    // True when the header and the whole entry table lie inside the archive.
    bool isValid() const { return m_valid; }
    std::uint32_t entryCount() const { return m_count; }

    // The entry after `entry` in table order (the first for none); none after the last.
    std::optional<ArchiveEntry> nextEntry(const std::optional<ArchiveEntry>& entry = std::nullopt) const;
    std::optional<ArchiveEntry> entryAt(std::uint32_t index) const;

    // The first entry in table order with that tag and key, where a key of 0
    // on either side matches any key.
    std::optional<ArchiveEntry> findEntry(std::uint32_t tag, std::uint32_t key) const;

    // The entry's bytes; none when its window does not lie inside the archive.
    std::optional<std::span<const std::uint8_t>> entryData(const ArchiveEntry& entry) const;

    const std::uint8_t* data() const { return m_data; }
    std::uint32_t size() const { return m_size; }

private:
    const std::uint8_t* m_data = nullptr; // not owned
    std::uint32_t m_size = 0;
    std::uint32_t m_count = 0;
    bool m_valid = false;
};

} // namespace zek::binary
