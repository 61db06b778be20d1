#include "content/ArchiveWriter.h"

#include <gtest/gtest.h>

namespace content {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ArchiveWriterTest, LaysOutHeaderTableAndDataInOrder)
{
    const Bytes raw = { 0xAA, 0xBB };
    const auto built = ArchiveWriter()
                           .entry(0x11223344, 0x55, raw)
                           .chunkList(9, ChunkListWriter().chunk(0x10).f32(1.0f).end())
                           .build();
    ASSERT_TRUE(built);
    const Bytes expected = {
        'Q', 'V', 'A', 'R', 58, 0, 0, 0, // signature, total size (not read by the engine)
        2, 0, 0, 0, // entry count
        0x44, 0x33, 0x22, 0x11, 0x55, 0, 0, 0, 44, 0, 0, 0, 2, 0, 0, 0, // entry 0: tag, key, offset, size
        0xa6, 0x39, 0xf6, 0x3e, 9, 0, 0, 0, 46, 0, 0, 0, 12, 0, 0, 0, // entry 1: chunk list
        0xAA, 0xBB, // entry 0 data
        0x10, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f, 0, 0, 0, 0, // chunk 0x10, 1.0f, end
    };
    EXPECT_EQ(*built, expected);
}

TEST(ArchiveWriterTest, AnEmptyArchiveIsAHeaderAndACountOfZero)
{
    const auto built = ArchiveWriter().build();
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, (Bytes { 'Q', 'V', 'A', 'R', 12, 0, 0, 0, 0, 0, 0, 0 }));
}

} // namespace
} // namespace content
