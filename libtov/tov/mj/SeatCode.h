#pragma once

// Two-character seat codes carried by commands: an upper-case letter and a
// decimal digit; seat index = (letter - 'A') + 26 * (digit - '0').

#include <string_view>

namespace tov::mj {

// The seat index of a code, or -1 for anything that is not exactly such a pair.
int seatFromCode(std::string_view code);

} // namespace tov::mj
