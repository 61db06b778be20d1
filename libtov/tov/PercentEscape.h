#pragma once

// The percent escaping of values and arguments inside a command line.
// Escaped bytes: '%', '=', every byte below 0x21 and every byte above 0x7E,
// written as '%' and two upper-case hexadecimal digits.

#include <cstddef>
#include <string>

namespace tov {

// Escapes a zero-terminated byte string (it ends at its first zero byte).
std::string percentEscape(const char* text);

// Unescapes `length` bytes, stopping early at a zero byte. "%XY" gives the byte
// 0xXY (either letter case); %00 gives a zero byte inside the result. Never reads
// past `length`. False for a malformed escape (a '%' without two hexadecimal
// digits after it); `out` then holds what came before it.
bool percentUnescape(const char* bytes, std::size_t length, std::string& out);

// The same, answering the text; a malformed escape ends it there.
std::string percentUnescape(const char* bytes, std::size_t length);

} // namespace tov
