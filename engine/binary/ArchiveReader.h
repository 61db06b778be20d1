#pragma once

// Walks an archive's entry table and makes its reader part the window over
// the current entry's data. Every entry window is checked against the
// archive's size before it is opened: an entry that reaches outside, or a
// table that does not fit, stops the walk and marks the archive corrupt, so
// a loader fails instead of reading outside the buffer.

#include "engine/binary/Archive.h"
#include "engine/binary/BinaryReader.h"

#include <optional>

namespace zek::binary {

class ArchiveReader : public BinaryReader {
public:
    // The archive must stay in memory while the reader is used.
    ArchiveReader(const std::uint8_t* archive, std::uint32_t size);

    // Moves to the next entry (the first one on the first call) and opens its
    // window at position 0. False after the last entry and for an entry whose
    // window leaves the archive; the current entry and window then stay as
    // they were.
    bool next();

    std::uint32_t entryTag() const { return m_entry ? m_entry->tag : 0; }
    std::uint32_t entryKey() const { return m_entry ? m_entry->key : 0; }
    const std::optional<ArchiveEntry>& entry() const { return m_entry; }
    const Archive& archive() const { return m_archive; }

    // True when the table does not fit or the walk met an entry outside the archive.
    bool isCorrupt() const { return m_corrupt; }

private:
    Archive m_archive;
    std::optional<ArchiveEntry> m_entry; // none before the first next
    bool m_corrupt = false;
};

} // namespace zek::binary
