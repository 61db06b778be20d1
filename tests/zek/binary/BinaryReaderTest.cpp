/*
 * Pins down the edges of BinaryReader, a read-only cursor over a block of memory, and of Offset, a
 * signed byte distance. Reads and seeks are cut off at the end of the block and report it through
 * their results.
 */
#include "engine/binary/BinaryReader.h"
#include "engine/binary/Offset.h"

#include <gtest/gtest.h>

#include <array>

namespace zek::binary {
namespace {

TEST(BinaryReaderTest, ReadsAreClampedToTheBlock)
{
    const std::array<std::uint8_t, 6> data = { 1, 2, 3, 4, 5, 6 };
    BinaryReader reader(data.data(), data.size());
    std::array<std::uint8_t, 8> out {};
    EXPECT_EQ(reader.read(out.data(), 4), 4u);
    EXPECT_EQ(reader.tell(), 4u);
    EXPECT_EQ(reader.current(), data.data() + 4);
    EXPECT_EQ(reader.remaining(), 2u);
    EXPECT_FALSE(reader.eof());
    EXPECT_EQ(reader.read(out.data(), 8), 2u); // asked for 8, 2 were left
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.read(out.data(), 1), 0u);
}

// The end is a valid position but not a successful seek: 4 in a block of four answers false and
// leaves the cursor at 4, and 1000 is clamped to the same place.
TEST(BinaryReaderTest, SeekToTheEndAnswersFalseAndStaysThere)
{
    const std::array<std::uint8_t, 4> data = { 1, 2, 3, 4 };
    BinaryReader reader(data.data(), data.size());
    EXPECT_TRUE(reader.seek(3));
    EXPECT_EQ(reader.tell(), 3u);
    EXPECT_FALSE(reader.seek(4));
    EXPECT_EQ(reader.tell(), 4u);
    std::uint8_t byte = 0;
    EXPECT_EQ(reader.read(&byte, 1), 0u);
    EXPECT_FALSE(reader.seek(1000));
    EXPECT_EQ(reader.tell(), 4u);
    EXPECT_TRUE(reader.seek(0));
    EXPECT_FALSE(reader.isEmpty());
    // The reader cannot write, so nothing is accepted.
    EXPECT_EQ(reader.write(&byte, 1), 0u);
}

// A null block counts as empty whatever size comes with it. Seeking to 0 answers false here
// because 0 is already the end.
TEST(BinaryReaderTest, ASizeOfZeroIsAnEmptyBlockNotAnUnboundedOne)
{
    const std::uint8_t data[4] = { 9, 9, 9, 9 };
    std::uint8_t out[4] = {};
    for (BinaryReader reader : { BinaryReader(), BinaryReader(data, 0), BinaryReader(nullptr, 100) }) {
        EXPECT_TRUE(reader.isEmpty());
        EXPECT_TRUE(reader.eof());
        EXPECT_EQ(reader.read(out, 4), 0u);
        EXPECT_FALSE(reader.seek(0));
    }
}

TEST(OffsetTest, SubtractApplyAndAlign)
{
    const std::uint8_t block[16] = {};
    EXPECT_EQ(Offset().value(), 0);
    EXPECT_EQ((Offset(12) - 5).value(), 7);
    EXPECT_EQ(Offset(12).apply(block), block + 12);
    EXPECT_EQ(Offset(-4).apply(block + 8), block + 4);
    struct Case {
        std::int32_t value, step, aligned;
    };
    // The sign of the step gives the direction: negative rounds down and positive rounds up, also
    // below zero. So -1 with step -4 gives -4, where cutting towards zero would give 0, and -5
    // with step 4 gives -4.
    const Case cases[] = {
        { 13, -4, 12 },
        { 12, -4, 12 },
        { -1, -4, -4 },
        { -4, -4, -4 },
        { 0, -8, 0 },
        { 13, 0, 13 },
        { -7, 0, -7 }, // step 0 leaves the value
        { 13, 4, 16 },
        { 16, 4, 16 },
        { -5, 4, -4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " step " << c.step);
        EXPECT_EQ(Offset(c.value).align(c.step).value(), c.aligned);
    }
}

} // namespace
} // namespace zek::binary
