/*
 * Checks the two ways of reading an archive held in memory: ArchiveReader walks the table with
 * next() and exposes one entry's data at a time as a window, while Archive looks entries up by tag
 * and key. Archives come from ArchiveWriter, and the damaged ones are made by overwriting words of
 * a finished one. The layout the tests rely on is a 12-byte header with the entry count at byte 8,
 * then a table of 16-byte rows, then the data.
 */
#include "engine/binary/Archive.h"
#include "engine/binary/ArchiveReader.h"

#include "content/ArchiveWriter.h"
#include "engine/file/ByteOrder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zek::binary {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A failed build is reported here and yields an empty archive, so the caller's test goes on with
// defined bytes.
Bytes build(const content::ArchiveWriter& writer)
{
    auto bytes = writer.build();
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes {});
}

// Entry i's offset and size words.
std::size_t offsetField(std::size_t i)
{
    // The offset is the third word of a row: 12 header bytes plus 8, so entry 1 has it at byte 36.
    return 20 + 16 * i;
}
std::size_t sizeField(std::size_t i)
{
    // The size is the fourth word of a row, at byte 40 for entry 1.
    return 24 + 16 * i;
}

// Shows what is left from the read position to the end of the window, without moving the position.
std::string windowText(ArchiveReader& reader)
{
    return std::string(reader.current(), reader.current() + reader.remaining());
}

TEST(ArchiveReaderTest, WalksEntriesInTableOrder)
{
    const Bytes archive = build(content::ArchiveWriter()
                                    .entry(0x11, 1, bytesOf("first"))
                                    .entry(0x22, 0, bytesOf(""))
                                    .entry(0x11, 2, bytesOf("third")));
    ArchiveReader reader(archive.data(), static_cast<std::uint32_t>(archive.size()));
    // Before the first next() there is no current entry: the tag is 0 and the window is empty.
    EXPECT_EQ(reader.entryTag(), 0u);
    EXPECT_TRUE(reader.isEmpty());
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.entryTag(), 0x11u);
    EXPECT_EQ(reader.entryKey(), 1u);
    EXPECT_EQ(windowText(reader), "first");
    EXPECT_FALSE(reader.eof());
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.entryTag(), 0x22u);
    EXPECT_TRUE(reader.eof()); // an empty entry is at its end at once
    ASSERT_TRUE(reader.next());
    char byte = 0;
    // Consumes the "t" of "third", so the checks below can tell an untouched window from one that
    // was reset.
    EXPECT_EQ(reader.read(&byte, 1), 1u);
    // After the last entry: false, and the window still shows the last entry where it was.
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.entryKey(), 2u);
    EXPECT_EQ(reader.tell(), 1u);
    EXPECT_EQ(windowText(reader), "hird");
    // Running out of entries is the normal end and must stay distinct from corruption.
    EXPECT_FALSE(reader.isCorrupt());
}

TEST(ArchiveReaderTest, DataMayLieAnywhereInTheArchive)
{
    Bytes archive = build(content::ArchiveWriter().entry(1, 0, bytesOf("AAAA")).entry(2, 0, bytesOf("BBBB")));
    // Swap the two windows: entries need no order of their data blocks, and may overlap.
    const std::uint32_t first = file::loadLittleEndian32(archive.data() + offsetField(0));
    const std::uint32_t second = file::loadLittleEndian32(archive.data() + offsetField(1));
    file::storeLittleEndian32(archive.data() + offsetField(0), second);
    // Entry 0's data began at 12 + 2 * 16 = 44, so this window covers bytes 42 to 45 and reaches
    // back into the table.
    file::storeLittleEndian32(archive.data() + offsetField(1), first - 2);
    ArchiveReader reader(archive.data(), static_cast<std::uint32_t>(archive.size()));
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(windowText(reader), "BBBB");
    ASSERT_TRUE(reader.next());
    // Two bytes before "AAAA" lie the last two bytes of the table (entry 1's size word).
    EXPECT_EQ(windowText(reader), std::string("\0\0AA", 4));
}

// Damage to the table is noticed before any entry is handed out, whereas a bad data window stops
// the walk only when its own entry is reached.
TEST(ArchiveReaderTest, CorruptOrTruncatedArchivesStopTheWalk)
{
    // Two entries of three bytes each: 44 bytes of header and table, then 6 of data, 50 in all.
    const Bytes good
        = build(content::ArchiveWriter().entry(1, 0, bytesOf("one")).entry(2, 0, bytesOf("two")));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int entriesBeforeStop;
    };
    // A count of 3 would need 12 + 48 = 60 bytes, more than the 50 there are. In the wrapping case
    // offset 44 plus size 0xFFFFFFFF gives 43 in 32 bits, which looks as if it were inside; the
    // check must not depend on that sum.
    const Case cases[] = {
        { "shorter than the header", [](Bytes& b) { b.resize(11); }, 0 },
        { "empty buffer", [](Bytes& b) { b.clear(); }, 0 },
        { "table cut off", [](Bytes& b) { b.resize(12 + 16 + 8); }, 0 },
        { "count far beyond the table", [](Bytes& b) { file::storeLittleEndian32(b.data() + 8, 0xFFFFFFFF); },
            0 },
        { "count one beyond the table", [](Bytes& b) { file::storeLittleEndian32(b.data() + 8, 3); }, 0 },
        { "data cut off", [](Bytes& b) { b.pop_back(); }, 1 },
        { "offset past the end",
            [](Bytes& b) { file::storeLittleEndian32(b.data() + offsetField(1), 0x7FFFFFF0); }, 1 },
        { "offset plus size wraps",
            [](Bytes& b) { file::storeLittleEndian32(b.data() + sizeField(0), 0xFFFFFFFF); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so no damage carries over to the next.
        Bytes archive = good;
        c.damage(archive);
        ArchiveReader reader(archive.data(), static_cast<std::uint32_t>(archive.size()));
        int visited = 0;
        while (reader.next())
            ++visited;
        EXPECT_EQ(visited, c.entriesBeforeStop);
        // next() answers false both at the end and on damage; isCorrupt() tells the two apart.
        EXPECT_TRUE(reader.isCorrupt());
    }
}

// Zero is a wildcard on both sides, in the key asked for and in the key stored, and the first
// match in table order wins.
TEST(ArchiveTest, FindEntryMatchesTagAndKeyWithZeroAsWildcard)
{
    const Bytes bytes = build(content::ArchiveWriter()
                                  .entry(0x5f234052, 7, bytesOf("seven"))
                                  .entry(0x5f234052, 0, bytesOf("any"))
                                  .entry(0x5f234052, 9, bytesOf("nine"))
                                  .entry(0x1234, 9, bytesOf("other tag")));
    const Archive archive(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(archive.isValid());
    EXPECT_EQ(archive.entryCount(), 4u);
    // Gives different texts for "no such entry" and "entry found, window outside", so a failing
    // check shows which of the two happened.
    auto textOf = [&](std::uint32_t tag, std::uint32_t key) {
        const auto entry = archive.findEntry(tag, key);
        if (!entry)
            return std::string("(none)");
        const auto data = archive.entryData(*entry);
        return data ? std::string(data->begin(), data->end()) : std::string("(outside)");
    };
    EXPECT_EQ(textOf(0x5f234052, 0), "seven"); // key 0 asks for the first of the tag
    EXPECT_EQ(textOf(0x5f234052, 7), "seven");
    EXPECT_EQ(textOf(0x5f234052, 9), "any"); // a stored key of 0 matches any key, and comes first
    EXPECT_EQ(textOf(0x1234, 9), "other tag");
    EXPECT_EQ(textOf(0x1234, 5), "(none)");
    EXPECT_EQ(textOf(0x9999, 0), "(none)");

    // Without an argument nextEntry() gives the first entry; passing the previous one gives its
    // successor, and an empty result follows the last.
    auto entry = archive.nextEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getKey(), 7u);
    entry = archive.nextEntry(entry);
    entry = archive.nextEntry(entry);
    entry = archive.nextEntry(entry);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getTag(), 0x1234u);
    EXPECT_FALSE(archive.nextEntry(entry));
}

TEST(ArchiveTest, EntryDataRefusesWindowsOutsideTheArchive)
{
    Bytes bytes = build(content::ArchiveWriter().entry(1, 0, bytesOf("abc")));
    // Claims four bytes where three exist. The data ends the archive, so the window sticks out by
    // one.
    file::storeLittleEndian32(bytes.data() + sizeField(0), 4);
    const Archive archive(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const auto entry = archive.findEntry(1, 0);
    // The lookup does not judge the window; that is left to entryData.
    ASSERT_TRUE(entry);
    EXPECT_FALSE(archive.entryData(*entry));
    // A zero-size window exactly at the end is inside.
    EXPECT_TRUE(archive.entryData(ArchiveEntry { 1, 0, static_cast<std::uint32_t>(bytes.size()), 0, 0 }));
}

} // namespace
} // namespace zek::binary
