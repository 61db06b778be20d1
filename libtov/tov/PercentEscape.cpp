/*
 * Turns text into a form free of spaces, control bytes and '=' and back again. '%' is escaped too,
 * so in escaped text it only ever begins an escape and the round trip gives the same bytes.
 */
#include "tov/PercentEscape.h"

namespace tov {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool needsEscape(unsigned char byte)
{
    return byte == '%' || byte == '=' || byte < 0x21 || byte > 0x7E;
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace

std::string percentEscape(const char* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p) {
        // Unsigned, because a plain char may be negative above 0x7F and its shift could not index
        // the digit table. '=' is 0x3D, so indexes 3 and 13 give "%3D".
        const auto byte = static_cast<unsigned char>(*p);
        if (needsEscape(byte)) {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        } else {
            out += *p;
        }
    }
    return out;
}

bool percentUnescape(const char* bytes, std::size_t length, std::string& out)
{
    out.clear();
    out.reserve(length);
    std::size_t at = 0;
    while (at < length && bytes[at] != '\0') {
        if (bytes[at] != '%') {
            out += bytes[at++];
            continue;
        }
        // The two digits must lie inside the text (a zero byte is no digit).
        if (length - at < 3)
            return false;
        // The check above keeps both reads inside `length`. "%3d" gives 3 and 13, so 3 * 16 + 13 =
        // 61, which is '='.
        const int high = hexValue(bytes[at + 1]);
        const int low = hexValue(bytes[at + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        at += 3;
    }
    return true;
}

std::string percentUnescape(const char* bytes, std::size_t length)
{
    std::string out;
    percentUnescape(bytes, length, out);
    return out;
}

} // namespace tov
