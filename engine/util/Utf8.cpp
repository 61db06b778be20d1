/*
 * Decodes, encodes, trims and checks UTF-8 without keeping any state. There are two decoders: the
 * lenient one answers a length of at least 1 for an offset inside the text, so a loop such as
 * trim's moves forward over bad bytes, while the strict one answers length 0, which stops
 * isValidUtf8. Both take the lead's payload bits and shift in six bits per continuation byte.
 */
#include "engine/util/Utf8.h"

namespace zek::util {

namespace {

// Continuation bytes a lead byte announces; -1 for a byte that cannot start one.
int continuationCount(std::uint8_t lead)
{
    // Each bound is the first byte with one more leading 1 bit, so the order of the tests matters;
    // 0x80 to 0xBF are continuation bytes, and 0xFE and 0xFF start nothing.
    if (lead < 0x80)
        return 0;
    if (lead < 0xC0)
        return -1;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    if (lead < 0xFE)
        return 5;
    return -1;
}

bool isWhiteSpace(std::uint32_t codePoint)
{
    return codePoint == 0x09 || codePoint == 0x20 || codePoint == 0x3000;
}

} // namespace

DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<std::uint8_t>(text[offset]);
    const int count = continuationCount(lead);
    if (count == 0)
        return { lead, 1 };
    if (count < 0)
        return { kReplacementCharacter, 1 };
    const std::size_t remaining = text.size() - offset;
    // A cut-off sequence uses up the rest of the text, so a caller's loop ends there.
    if (remaining < static_cast<std::size_t>(count) + 1)
        return { kReplacementCharacter, remaining };
    // The lead's bits below its prefix start the value.
    std::uint32_t value = lead & (0x7Fu >> (count + 1));
    // E3 81 82 starts as 3, becomes 0xC1, then 0x3042.
    for (int i = 1; i <= count; ++i)
        value = value << 6 | (static_cast<std::uint8_t>(text[offset + i]) & 0x3Fu);
    return { value, static_cast<std::size_t>(count) + 1 };
}

std::int32_t utf8Length(std::uint32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    if (codePoint < (1u << 21))
        return 4;
    if (codePoint < (1u << 26))
        return 5;
    return 6;
}

std::string encodeUtf8(std::uint32_t codePoint)
{
    if (codePoint == 0)
        return {};
    if (codePoint < 0x80)
        return std::string(1, static_cast<char>(codePoint));
    // Indexed by length, which is 2 to 6 here.
    static constexpr std::uint8_t kLeads[7] = { 0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC };
    const int length = utf8Length(codePoint);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    // Fills from the last byte: U+3042 gives 0x82, then 0x81, and the remaining 3 joins 0xE0 as
    // 0xE3.
    for (int i = length - 1; i > 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    // Only the lead's payload bits: a value past 2^31 - 1 must not spill into its prefix.
    bytes[0] = static_cast<char>(kLeads[length] | (codePoint & (0x7Fu >> length)));
    return bytes;
}

std::string trim(std::string_view text)
{
    // Offsets follow the bytes each step really consumed, so malformed input
    // cannot move them out of the text.
    std::size_t start = std::string_view::npos;
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decodeCodePoint(text, offset);
        if (!isWhiteSpace(decoded.codePoint)) {
            if (start == std::string_view::npos)
                start = offset;
            // Moves on with each content character, so white space between words stays and only
            // the trailing run is cut.
            end = offset + decoded.length;
        }
        offset += decoded.length;
    }
    if (start == std::string_view::npos)
        return {};
    return std::string(text.substr(start, end - start));
}

DecodedCodePoint decodeWellFormed(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<std::uint8_t>(text[offset]);
    if (lead < 0x80)
        return { lead, 1 };
    int count = 0;
    std::uint32_t minimum = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upward only values above U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        minimum = 0x10000;
    } else {
        return {};
    }
    if (text.size() - offset < static_cast<std::size_t>(count) + 1)
        return {};
    std::uint32_t value = lead & (0x7Fu >> (count + 1));
    for (int k = 1; k <= count; ++k) {
        const auto next = static_cast<std::uint8_t>(text[offset + k]);
        if ((next & 0xC0) != 0x80)
            return {};
        value = value << 6 | (next & 0x3Fu);
    }
    // E0 80 80 gives 0, below its minimum of 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80
    // 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return { value, static_cast<std::size_t>(count) + 1 };
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = decodeWellFormed(text, offset).length;
        if (length == 0)
            return false;
        offset += length;
    }
    return true;
}

} // namespace zek::util
