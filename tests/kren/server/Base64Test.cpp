/*
 * Checks base64 encoding and decoding against known pairs, with a 5000-byte round trip and with
 * text that is not base64. Two local helpers wrap the byte-based functions in strings, so each
 * pair can be compared in both directions.
 */
#include "kren/server/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kren::server {
namespace {

std::string encode(std::string_view text)
{
    return base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string decode(std::string_view text)
{
    const std::vector<std::uint8_t> bytes = base64Decode(text);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64Test, EncodesTheStandardAlphabetWithPadding)
{
    // The inputs cover two, one and no padding characters. The last row gives the sextets 63, 63,
    // 59 and 61, which are '/', '/', '7' and '9'.
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foobar", "Zm9vYmFy" },
        { "\xff\xfe\xfd", "//79" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(decode(c.encoded), c.plain) << c.encoded;
    }
}

TEST(Base64Test, LongInputsHaveNoLineBreakAndRoundTrip)
{
    std::string plain;
    for (int i = 0; i < 5000; ++i)
        plain += static_cast<char>(i * 7);
    const std::string encoded = encode(plain);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // Each started group of three bytes gives four characters: 5000 bytes make 1667 groups and
    // 6668 characters.
    EXPECT_EQ(encoded.size(), (plain.size() + 2) / 3 * 4);
    EXPECT_EQ(decode(encoded), plain);
}

TEST(Base64Test, TextWithoutBase64GivesNothing)
{
    EXPECT_TRUE(base64Decode("").empty());
    EXPECT_TRUE(base64Decode("!!!!").empty());
    // The whole result is empty although the quoted word consists of base64 letters.
    EXPECT_TRUE(base64Decode("{\"battle\":[]}").empty());
}

} // namespace
} // namespace kren::server
