// Big-endian blob fields and user ids read from server text.

#include "kren/server/BigEndian.h"
#include "kren/server/ParseUnsigned.h"

#include <gtest/gtest.h>

namespace {

using namespace kren::server;

TEST(BigEndian, WritesAndReadsMostSignificantFirst)
{
    std::vector<std::uint8_t> out;
    // Both writers append to the vector and return the number of bytes added, so the pair fills
    // bytes 0 to 7 and the single word bytes 8 to 11.
    EXPECT_EQ(writeBE64(out, { 1, 2 }), 8u);
    EXPECT_EQ(writeBE32(out, 0xA1B2C3D4u), 4u);
    EXPECT_EQ(out, (std::vector<std::uint8_t> { 0, 0, 0, 1, 0, 0, 0, 2, 0xA1, 0xB2, 0xC3, 0xD4 }));
    const std::uint8_t bytes[] = { 0x00, 0x00, 0x01, 0x02 };
    std::uint32_t value = 0;
    EXPECT_EQ(readBE32(bytes, value), 4u);
    // 0x0102 is 1 * 256 + 2 = 258; read the other way round the bytes would give a far larger
    // number.
    EXPECT_EQ(value, 258u);
    WordPair pair;
    EXPECT_EQ(readBE64(out.data(), pair), 8u);
    EXPECT_EQ(pair, (WordPair { 1, 2 }));
    EXPECT_EQ(readBE32(out.data() + 8, value), 4u);
    EXPECT_EQ(value, 0xA1B2C3D4u);
}

// Leading blanks and a plus sign are accepted, and digits count up to the first other character.
// Values beyond 32 bits stop at 4294967295 instead of wrapping, so 4294967296 does not become 0.
// Text without a number gives 0, with no separate sign of failure.
TEST(ParseUnsigned, DecimalUserIds)
{
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        { "12345", 12345 },
        { "017", 17 }, // zero-padded ids stay decimal
        { "0x1F", 0 }, // reading stops at the 'x'
        { "abc", 0 },
        { "", 0 },
        { "  42", 42 },
        { "+7", 7 },
        { "-1", 0 },
        { "4294967295", 4294967295u },
        { "4294967296", 4294967295u },
        { "99999999999999999999999", 4294967295u },
        { "12ab", 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseUnsigned(c.text), c.value) << c.text;
}

} // namespace
