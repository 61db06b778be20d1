/*
 * Converts a blob's key between its 37-character text and its 16 bytes. parse cuts three fixed
 * columns, extractDigits strips their fill, parseValue makes numbers of the digits, and assign
 * stores them behind the tag. toString rebuilds the text from those bytes.
 */
#include "kren/bincache/Key.h"

#include "kren/bincache/Packet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace bincache {

namespace {

constexpr std::size_t kTagBytes = 4;
// Columns of the three values in the text form: [from, to).
constexpr std::size_t kValueColumns[3][2] = { { 5, 15 }, { 16, 26 }, { 27, 37 } };

std::optional<std::uint32_t> parseValue(std::string_view text, std::size_t from, std::size_t to)
{
    // extractDigits gives at least one digit, so from_chars can fail only by overflow: 4294967295
    // passes, 4294967296 yields nullopt.
    const std::string digits = extractDigits(text, from, to);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc {} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

Key::Key(std::string_view text)
{
    parse(text);
}

// The values are collected first and assigned only once all three have parsed, which is what keeps
// the key unchanged on failure. Characters after the 37th are ignored.
bool Key::parse(std::string_view text)
{
    if (text.size() < kTextLength)
        return false;
    std::uint32_t values[3];
    for (int i = 0; i < 3; ++i) {
        const auto value = parseValue(text, kValueColumns[i][0], kValueColumns[i][1]);
        // A ten-digit field can exceed 32 bits; such a text names no key.
        if (!value)
            return false;
        values[i] = *value;
    }
    assign({ text[0], text[1], text[2], text[3] }, values[0], values[1], values[2]);
    return true;
}

void Key::assign(
    const std::array<char, 4>& tag, std::uint32_t first, std::uint32_t second, std::uint32_t third)
{
    for (std::size_t i = 0; i < kTagBytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(tag[i]);
    writeU32(bytes.data() + 4, first);
    writeU32(bytes.data() + 8, second);
    writeU32(bytes.data() + 12, third);
}

// The index must be 0 to 2; index 2 reads bytes 12 to 15.
std::uint32_t Key::value(int index) const
{
    return readU32(bytes.data() + 4 + 4 * index);
}

std::string Key::toString() const
{
    std::string text(bytes.begin(), bytes.begin() + kTagBytes);
    for (int i = 0; i < 3; ++i) {
        char field[16];
        // Each field is 11 characters wide: 42 becomes nine '_' and then 42, so the text is 4 + 3
        // * 11 = 37 long.
        std::snprintf(field, sizeof field, "_%10u", static_cast<unsigned>(value(i)));
        for (char* c = field; *c != '\0'; ++c) {
            if (*c == ' ')
                *c = '_';
        }
        text += field;
    }
    return text;
}

std::string extractDigits(std::string_view text, std::size_t from, std::size_t to)
{
    // A range that begins past the end of the text gives "0", like one without digits.
    to = std::min(to, text.size());
    std::size_t start = from;
    while (start < to && !(text[start] >= '1' && text[start] <= '9'))
        ++start;
    if (start >= to)
        return "0";
    std::size_t end = start;
    while (end < to && text[end] >= '0' && text[end] <= '9')
        ++end;
    return std::string(text.substr(start, end - start));
}

} // namespace bincache
