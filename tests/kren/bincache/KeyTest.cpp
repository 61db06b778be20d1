/*
 * Checks the binary cache key in both of its forms: a tag of four bytes followed by three
 * big-endian 32-bit values, and a text of 37 characters. The tests go from values to text, from
 * text back to values, and through the digit extraction on its own. The last one takes a key from
 * the game server's helper and compares it byte by byte. A text that cannot be parsed must leave a
 * key as it was.
 */
#include "kren/bincache/Key.h"
#include "kren/server/CacheKey.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using bincache::Key;

// The tag is copied as it stands, even with an unprintable byte. Each value then takes an
// underscore and ten columns filled from the left, so the length is 4 + 3 * 11 = 37.
TEST(BinaryCacheKey, TextFormPadsEachValueToTenColumns)
{
    Key key;
    key.assign({ 'R', 'E', 'L', '\x02' }, 5, 1234, 4294967295u);
    const std::string text = key.toString();
    ASSERT_EQ(text.size(), Key::kTextLength);
    EXPECT_EQ(text.substr(0, 4), std::string("REL\x02", 4));
    EXPECT_EQ(text.substr(4), "__________5_______1234_4294967295");
    // The values are stored big-endian after the tag.
    EXPECT_EQ(key.bytes[4 + 3], 5);
    EXPECT_EQ(key.bytes[8 + 2], 1234 >> 8);
    EXPECT_EQ(key.bytes[8 + 3], 1234 & 0xFF);
}

TEST(BinaryCacheKey, ParseReadsTheTextForm)
{
    const struct {
        const char* text;
        bool parsed;
        std::uint32_t first, second, third;
    } cases[] = {
        { "RELa__________5_______1234_4294967295", true, 5, 1234, 4294967295u },
        { "RELa_____________________0_0000000000", true, 0, 0, 0 }, // all fill, all zeros
        { "RELa___0012________________12________", true, 12, 0, 12 }, // digits amid fill
        { "RELa_0000000005_0000000009_0000000001", true, 5, 9, 1 },
        { "RELa_4294967296__________1__________1", false, 0, 0, 0 }, // beyond 32 bits
        { "RELa__________5__________1________1", false, 0, 0, 0 }, // 36 characters
    };
    for (const auto& c : cases) {
        Key key;
        // Starts from values that no row expects, so a parse that fails halfway but has already
        // written something is noticed.
        key.assign({ 'x', 'x', 'x', 'x' }, 7, 7, 7);
        const Key before = key;
        EXPECT_EQ(key.parse(c.text), c.parsed) << c.text;
        if (!c.parsed) {
            EXPECT_EQ(key, before) << "unchanged: " << c.text;
            continue;
        }
        EXPECT_EQ(key.value(0), c.first) << c.text;
        EXPECT_EQ(key.value(1), c.second) << c.text;
        EXPECT_EQ(key.value(2), c.third) << c.text;
        EXPECT_EQ(std::string(key.bytes.begin(), key.bytes.begin() + 4), "RELa");
    }
}

// A key survives the way through its text, zero included, although a zero is written as a digit
// after fill. A text of the wrong length gives the default key.
TEST(BinaryCacheKey, TextRoundTrips)
{
    Key key;
    key.assign({ 'R', 'E', 'L', '1' }, 0, 99999, 123456789);
    EXPECT_EQ(Key(key.toString()), key);
    EXPECT_EQ(Key("short"), Key {});
}

// The range includes from and excludes to: 2 and 5 in "ab12345" cover positions 2, 3 and 4, hence
// "123". A range without a significant digit yields "0" and not an empty string.
TEST(BinaryCacheKey, ExtractDigitsSkipsFillAndLeadingZeros)
{
    const struct {
        const char* text;
        std::size_t from, to;
        const char* digits;
    } cases[] = {
        { "__00120__", 0, 9, "120" }, { "__0012_3", 0, 8, "12" }, // stops at the first non-digit
        { "_________", 0, 9, "0" }, { "000000", 0, 6, "0" },
        { "ab12345", 2, 5, "123" }, // the range's end cuts the number
        { "12", 0, 40, "12" }, // a range past the text ends at the text
    };
    for (const auto& c : cases)
        EXPECT_EQ(bincache::extractDigits(c.text, c.from, c.to), c.digits) << c.text;
}

TEST(BinaryCacheKey, GameKeysCarryTheirKindInTheTag)
{
    // The kind becomes the fourth tag byte after "REL". 0x01020304 shows the byte order in the
    // binary form and reads 16909060 in the text.
    const Key key = kren::server::makeCacheKey(0xC8, 1, 0x01020304, 4294967295u);
    const std::uint8_t expected[Key::kBytes] = {
        'R',
        'E',
        'L',
        0xC8, // tag and kind
        0,
        0,
        0,
        1, // first value, big-endian
        1,
        2,
        3,
        4, // second
        0xFF,
        0xFF,
        0xFF,
        0xFF,
    };
    EXPECT_TRUE(std::equal(key.bytes.begin(), key.bytes.end(), expected));
    EXPECT_EQ(key.toString().substr(4), "__________1___16909060_4294967295");
}

} // namespace
