/*
 * Collects tagged entries in memory and lays them out in one pass when build is called. Each adder
 * copies or builds its bytes at once, so callers may drop their own buffers, and returns the
 * writer for chaining. A nested archive is frozen as it stands when added: later changes to it are
 * not picked up. Entries keep the order of the calls, both in the table and in the data behind it.
 */
#include "content/ArchiveWriter.h"

#include "engine/binary/Archive.h"
#include "engine/file/ByteOrder.h"

#include <limits>

namespace content {

namespace {

constexpr std::uint8_t kSignature[4] = { 'Q', 'V', 'A', 'R' };

} // namespace

ArchiveWriter& ArchiveWriter::entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data)
{
    m_entries.push_back({ tag, key, std::vector<std::uint8_t>(data.begin(), data.end()) });
    return *this;
}

ArchiveWriter& ArchiveWriter::chunkList(std::uint32_t key, const ChunkListWriter& list)
{
    return entry(zek::binary::kChunkListTag, key, list.bytes());
}

ArchiveWriter& ArchiveWriter::archive(std::uint32_t tag, std::uint32_t key, const ArchiveWriter& nested)
{
    // A nested archive too large to build makes the outer one unbuildable too.
    auto bytes = nested.build();
    if (!bytes)
        m_failed = true;
    else
        m_entries.push_back({ tag, key, std::move(*bytes) });
    return *this;
}

std::optional<std::vector<std::uint8_t>> ArchiveWriter::build() const
{
    using zek::binary::Archive;
    // Summed in 64 bits so that an oversized archive is noticed instead of wrapping around. Once
    // the limit check has passed, the narrowing casts of offsets, sizes and the count below lose
    // nothing.
    std::uint64_t total = Archive::kHeaderBytes + std::uint64_t(Archive::kEntryBytes) * m_entries.size();
    for (const Entry& e : m_entries)
        total += e.data.size();
    if (m_failed || total > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    std::copy(kSignature, kSignature + 4, out.begin());
    zek::file::storeLittleEndian32(out.data() + 4, static_cast<std::uint32_t>(total));
    zek::file::storeLittleEndian32(out.data() + 8, static_cast<std::uint32_t>(m_entries.size()));
    // Offsets count from this archive's own first byte, so a nested archive stays valid wherever
    // the outer one places it.
    std::size_t at = Archive::kHeaderBytes + Archive::kEntryBytes * m_entries.size();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        std::uint8_t* row = out.data() + Archive::kHeaderBytes + Archive::kEntryBytes * i;
        zek::file::storeLittleEndian32(row, e.tag);
        zek::file::storeLittleEndian32(row + 4, e.key);
        zek::file::storeLittleEndian32(row + 8, static_cast<std::uint32_t>(at));
        zek::file::storeLittleEndian32(row + 12, static_cast<std::uint32_t>(e.data.size()));
        std::copy(e.data.begin(), e.data.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        at += e.data.size();
    }
    return out;
}

} // namespace content
