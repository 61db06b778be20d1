#pragma once

// Writes a chunk archive exactly as zek::binary::Archive reads it: an 8-byte
// header (the signature "QVAR" and the total size, which the engine does not
// read), the entry count, the entry table, then each entry's data in table
// order. Entries may be raw blocks, chunk lists or nested archives.

#include "content/ChunkListWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace content {

class ArchiveWriter {
public:
    ArchiveWriter& entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data);
    ArchiveWriter& chunkList(std::uint32_t key, const ChunkListWriter& list);
    ArchiveWriter& archive(std::uint32_t tag, std::uint32_t key, const ArchiveWriter& nested);

    // The archive's bytes; empty when it would not fit 32-bit offsets.
    std::optional<std::vector<std::uint8_t>> build() const;

private:
    struct Entry {
        std::uint32_t tag;
        std::uint32_t key;
        std::vector<std::uint8_t> data;
    };
    std::vector<Entry> m_entries;
    bool m_failed = false; // a nested archive could not be built
};

} // namespace content
