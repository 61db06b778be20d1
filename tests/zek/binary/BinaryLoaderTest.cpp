/*
 * Drives BinaryLoader through a derived class that records what reaches it. load() walks an
 * archive and passes each entry to loadEntry; the base version reads the entry as a list of chunks
 * and hands those to loadChunk, which consumes the payload. A false answer from either hook ends
 * the whole load, but what was recorded before it stays. The int context is passed down unchanged,
 * except that the recorder raises it by one for a nested archive and so uses it as a depth.
 */
#include "engine/binary/BinaryLoader.h"

#include "content/ArchiveWriter.h"
#include "engine/file/ByteOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace zek::binary {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kNestedTag = 0x0abaea4e; // an entry whose data is an archive
constexpr std::uint32_t kFlagChunk = 0x10; // payload: one 32-bit word
constexpr std::uint32_t kVectorChunk = 0x20; // payload: three floats

// Records what it was handed, as a derived loader of real content would build it.
class RecordingLoader : public BinaryLoader<int> {
public:
    bool loadEntry(std::uint32_t tag, std::uint32_t key, file::Stream& stream, int context) override
    {
        // Recorded before the entry is handled, so a refused entry counts as visited too.
        entries.push_back(tag);
        if (tag == kNestedTag) {
            // Nested archives are parsed in place through the window's current bytes.
            auto* window = dynamic_cast<BinaryReader*>(&stream);
            // Parsing in place needs a reader over memory, so a stream of another type is refused.
            // The recursion uses this same object, and its chunks therefore join the same list one
            // level deeper.
            return window != nullptr && load(*window, context + 1);
        }
        // Other tags go to the base class, which reads chunk lists and refuses tags it does not
        // know.
        return BinaryLoader<int>::loadEntry(tag, key, stream, context);
    }

    // A chunk has to consume exactly its payload, because the next id is read from where the
    // stream is left.
    bool loadChunk(std::uint32_t id, file::Stream& stream, int context) override
    {
        std::uint8_t payload[12];
        // A size of 0 marks an id this loader does not know; the base class then refuses it.
        const std::uint32_t size = id == kFlagChunk ? 4 : id == kVectorChunk ? 12 : 0;
        if (size == 0)
            return BinaryLoader<int>::loadChunk(id, stream, context);
        if (stream.read(payload, size) != size)
            return false; // a truncated payload gives a short read
        // Only the first word is kept, which for a vector is the bit pattern of its first float.
        chunks.push_back({ id, context, file::loadLittleEndian32(payload) });
        return true;
    }

    // One accepted chunk; depth is the context it arrived with, 0 for the outer archive.
    struct Chunk {
        std::uint32_t id;
        int depth;
        std::uint32_t firstWord;
        bool operator==(const Chunk&) const = default;
    };
    std::vector<std::uint32_t> entries;
    std::vector<Chunk> chunks;
};

Bytes build(const content::ArchiveWriter& writer)
{
    return writer.build().value_or(Bytes {});
}

// Starts at depth 0 with a fresh reader at the first byte.
bool loadAll(RecordingLoader& loader, const Bytes& bytes)
{
    BinaryReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return loader.load(reader, 0);
}

TEST(BinaryLoaderTest, EmptyArchivesAndEmptyChunkListsLoad)
{
    RecordingLoader loader;
    EXPECT_TRUE(loadAll(loader, build(content::ArchiveWriter())));
    EXPECT_TRUE(loader.entries.empty());

    const Bytes lists = build(content::ArchiveWriter()
                                  .chunkList(0, content::ChunkListWriter()) // size 0
                                  .chunkList(0, content::ChunkListWriter().end())); // only the 0 id
    EXPECT_TRUE(loadAll(loader, lists));
    // Both entries are visited although neither contains a chunk.
    EXPECT_EQ(loader.entries.size(), 2u);
    EXPECT_TRUE(loader.chunks.empty());
}

// The first list puts a chunk with 99 behind the 0 id, where it must be ignored; the second has no
// 0 id and ends with its data.
TEST(BinaryLoaderTest, ChunksEndAtAZeroIdOrAtTheEndOfTheEntry)
{
    RecordingLoader loader;
    const Bytes bytes = build(
        content::ArchiveWriter()
            .chunkList(1, content::ChunkListWriter().chunk(kFlagChunk).u32(7).end().chunk(kFlagChunk).u32(99))
            .chunkList(2, content::ChunkListWriter().chunk(kVectorChunk).f32(1.0f).f32(2.0f).f32(3.0f)));
    EXPECT_TRUE(loadAll(loader, bytes));
    const std::vector<RecordingLoader::Chunk> expected = {
        { kFlagChunk, 0, 7 }, { kVectorChunk, 0, 0x3f800000 }, // 1.0f
    };
    EXPECT_EQ(loader.chunks, expected); // nothing after the 0 id is read
}

TEST(BinaryLoaderTest, TheFirstRefusedEntryOrChunkEndsTheLoad)
{
    // entriesVisited includes the entry that caused the refusal, while chunksBuilt counts accepted
    // chunks only.
    struct Case {
        const char* what;
        content::ArchiveWriter archive;
        std::size_t entriesVisited;
        std::size_t chunksBuilt;
    };
    const content::ChunkListWriter good = content::ChunkListWriter().chunk(kFlagChunk).u32(1);
    // In the first case the good list builds one chunk, the unknown tag is visited and refused,
    // and the third entry is never reached: two visited, one built. The stray bytes must fail the
    // load and not pass for the end of the list, although the chunk before them was built.
    Case cases[] = {
        { "unknown entry tag",
            content::ArchiveWriter().chunkList(0, good).entry(0x999, 0, {}).chunkList(0, good), 2, 1 },
        { "unknown chunk id",
            content::ArchiveWriter().chunkList(0, content::ChunkListWriter().chunk(0x55).u32(0)), 1, 0 },
        { "truncated payload",
            content::ArchiveWriter().chunkList(0, content::ChunkListWriter().chunk(kVectorChunk).f32(1)), 1,
            0 },
        { "stray bytes after the last chunk",
            content::ArchiveWriter().chunkList(0, content::ChunkListWriter(good).raw("\x01\x02")), 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingLoader loader;
        EXPECT_FALSE(loadAll(loader, build(c.archive)));
        EXPECT_EQ(loader.entries.size(), c.entriesVisited);
        EXPECT_EQ(loader.chunks.size(), c.chunksBuilt); // what was built before stays built
    }
}

// The inner archive's offsets count from its own start, not from the outer one. Its chunk appears
// between the two outer ones, so nested content is loaded at its place in the table.
TEST(BinaryLoaderTest, NestedArchivesLoadFromTheirOwnByteZero)
{
    const content::ArchiveWriter inner
        = content::ArchiveWriter().chunkList(0, content::ChunkListWriter().chunk(kFlagChunk).u32(2));
    const Bytes bytes = build(content::ArchiveWriter()
                                  .chunkList(0, content::ChunkListWriter().chunk(kFlagChunk).u32(1))
                                  .archive(kNestedTag, 5, inner)
                                  .chunkList(0, content::ChunkListWriter().chunk(kFlagChunk).u32(3)));
    RecordingLoader loader;
    EXPECT_TRUE(loadAll(loader, bytes));
    const std::vector<RecordingLoader::Chunk> expected
        = { { kFlagChunk, 0, 1 }, { kFlagChunk, 1, 2 }, { kFlagChunk, 0, 3 } };
    EXPECT_EQ(loader.chunks, expected);
}

TEST(BinaryLoaderTest, ArchiveBeginsAtTheReadersPositionAndCorruptionFails)
{
    const Bytes archive = build(content::ArchiveWriter()
                                    .chunkList(0, content::ChunkListWriter().chunk(kFlagChunk).u32(4))
                                    .chunkList(0, {}));
    // Three filler bytes move the archive off the start of the block, so offsets must be taken
    // from the reader's position and not from byte 0.
    Bytes prefixed = { 0xEE, 0xEE, 0xEE };
    prefixed.insert(prefixed.end(), archive.begin(), archive.end());
    BinaryReader reader(prefixed.data(), static_cast<std::uint32_t>(prefixed.size()));
    ASSERT_TRUE(reader.seek(3));
    RecordingLoader loader;
    EXPECT_TRUE(loader.load(reader, 0));
    EXPECT_EQ(reader.tell(), 3u); // not advanced
    // The second list is empty, so the two entries give one chunk.
    EXPECT_EQ(loader.chunks.size(), 1u);

    // Truncated inside the second entry's data: the first entry builds, then the load fails.
    Bytes cut = build(content::ArchiveWriter()
                          .chunkList(0, content::ChunkListWriter().chunk(kFlagChunk).u32(5))
                          .chunkList(0, content::ChunkListWriter().chunk(kFlagChunk).u32(6)));
    // Removes the last four bytes, the payload word of the second entry's chunk.
    cut.resize(cut.size() - 4);
    RecordingLoader partial;
    EXPECT_FALSE(loadAll(partial, cut));
    EXPECT_EQ(partial.chunks, (std::vector<RecordingLoader::Chunk> { { kFlagChunk, 0, 5 } }));

    // A reader over nothing holds no archive.
    BinaryReader nothing;
    RecordingLoader none;
    EXPECT_FALSE(none.load(nothing, 0));
}

} // namespace
} // namespace zek::binary
