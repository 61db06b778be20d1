/*
 * Checks encoding, decoding, trimming and validation of UTF-8 at the edges of each sequence
 * length. Two decoders with different rules are covered: forEachCodePoint accepts odd input and
 * puts U+FFFD where it can't decode, while decodeWellFormed and isValidUtf8 refuse everything
 * outside the strict form.
 */
#include "engine/util/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace zek::util {
namespace {

// Collects what forEachCodePoint hands its callback, in text order, so that whole results can be
// compared at once.
std::vector<std::uint32_t> decodeAll(std::string_view text)
{
    std::vector<std::uint32_t> points;
    forEachCodePoint(text, [&](std::uint32_t p) { points.push_back(p); });
    return points;
}

TEST(Utf8Test, EncodeDecodeRoundTripAcrossEveryLength)
{
    struct Case {
        std::uint32_t codePoint;
        const char* bytes;
        std::int32_t length;
    };
    // The values sit on both sides of each length boundary: 0x7F still fits one byte and 0x80
    // needs two. Those above 0x10FFFF use the longer historic forms, which the strict check
    // further down refuses.
    const Case cases[] = {
        { 0x41, "\x41", 1 },
        { 0x7F, "\x7F", 1 },
        { 0x80, "\xC2\x80", 2 },
        { 0x7FF, "\xDF\xBF", 2 },
        { 0x800, "\xE0\xA0\x80", 3 },
        { 0x3042, "\xE3\x81\x82", 3 },
        { 0xFFFF, "\xEF\xBF\xBF", 3 },
        { 0x10000, "\xF0\x90\x80\x80", 4 },
        { 0x10FFFF, "\xF4\x8F\xBF\xBF", 4 },
        { 0x1FFFFF, "\xF7\xBF\xBF\xBF", 4 },
        { 0x200000, "\xF8\x88\x80\x80\x80", 5 },
        { 0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF", 5 },
        { 0x4000000, "\xFC\x84\x80\x80\x80\x80", 6 },
        { 0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF", 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_EQ(utf8Length(c.codePoint), c.length);
        EXPECT_EQ(encodeUtf8(c.codePoint), c.bytes);
        EXPECT_EQ(decodeAll(c.bytes), std::vector<std::uint32_t> { c.codePoint });
    }
    // Zero encodes to no bytes at all, not to a NUL byte, so it has no round trip and stays out of
    // the table.
    EXPECT_EQ(encodeUtf8(0), "");
    EXPECT_TRUE(decodeAll("").empty());
}

TEST(Utf8Test, DecoderIsLenientButStaysInsideTheText)
{
    // Overlong forms and surrogates pass as decoded; continuation top bits are ignored.
    EXPECT_EQ(decodeAll("\xC0\xAF"), std::vector<std::uint32_t> { 0x2F });
    EXPECT_EQ(decodeAll("\xED\xA0\x80"), std::vector<std::uint32_t> { 0xD800 });
    // 0xC2 supplies 2 and 0x41 supplies the low six bits 000001, so the result is 2 * 64 + 1 =
    // 0x81.
    EXPECT_EQ(decodeAll("\xC2\x41"), std::vector<std::uint32_t> { 0x81 });
    // Bytes that cannot start a sequence, and a sequence cut off by the end, decode as U+FFFD.
    EXPECT_EQ(decodeAll("\x80\xFE\xFF"), (std::vector<std::uint32_t> { 0xFFFD, 0xFFFD, 0xFFFD }));
    // The cut sequence gives one U+FFFD for both of its bytes, not one for each.
    EXPECT_EQ(decodeAll("a\xE3\x81"), (std::vector<std::uint32_t> { 'a', 0xFFFD }));
    EXPECT_EQ(decodeAll("\xFC"), std::vector<std::uint32_t> { 0xFFFD });
}

TEST(Utf8Test, TrimRemovesTabSpaceAndIdeographicSpaceOnly)
{
    // U+3000 takes three bytes, so trimming has to cut whole sequences and not single bytes.
    const std::string ideographic = "\xE3\x80\x80";
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const Case cases[] = {
        { "  abc\t", "abc" },
        { ideographic + " a b " + ideographic, "a b" },
        { ideographic + "  " + ideographic, "" },
        { "", "" },
        { "\nline\n ", "\nline\n" }, // line breaks are content
        { " \xE3\x81\x82 ", "\xE3\x81\x82" },
        // Malformed bytes are content and never move the cut outside the text.
        { " \xC0\xAF ", "\xC0\xAF" },
        { " \x80", "\x80" },
        { " a\xE3\x81", "a\xE3\x81" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text), c.trimmed);
    }
}

TEST(Utf8Test, StrictCheck)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain/ascii"));
    EXPECT_TRUE(isValidUtf8("\xE3\x81\x82\xF4\x8F\xBF\xBF\xC2\x80"));
    // In order: a stray continuation byte, overlong forms of two, three and four bytes, a
    // surrogate, a value above 0x10FFFF, a five-byte form, a cut sequence, a wrong continuation
    // byte and a byte that starts nothing.
    const char* invalid[] = {
        "\x80",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xE3\x81",
        "\xE3\x41\x82",
        "\xFF",
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isValidUtf8(text));
        // Length 0 means that no well-formed sequence starts at the offset.
        EXPECT_EQ(decodeWellFormed(text, 0).length, 0u);
    }
}

TEST(Utf8Test, WellFormedDecodingTakesOneSequenceAtItsOffset)
{
    struct Case {
        const char* text;
        std::size_t offset;
        std::uint32_t codePoint;
        std::size_t length;
    };
    const Case cases[] = {
        { "a", 0, 'a', 1 },
        { "x\xC2\x80", 1, 0x80, 2 },
        { "\xE9\x9B\x80!", 0, 0x96C0, 3 },
        { "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4 },
        // A sequence cut by the end of the text, read from its middle, or overlong is none.
        { "\xE9\x9B", 0, 0, 0 },
        { "\xE9\x9B\x80", 1, 0, 0 },
        { "\xE0\x80\x80", 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DecodedCodePoint decoded = decodeWellFormed(c.text, c.offset);
        EXPECT_EQ(decoded.length, c.length);
        // Without a sequence the code point carries no meaning, so it is not compared.
        if (c.length != 0) {
            EXPECT_EQ(decoded.codePoint, c.codePoint);
        }
    }
}

} // namespace
} // namespace zek::util
