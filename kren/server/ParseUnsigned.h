#pragma once

// User ids sent as text by the game server. They are read in base 10: a
// leading zero is a digit, not an octal prefix, so "017" is 17 (an
// automatic base would read it as 15, and "0x1F" as 31, turning a
// zero-padded decimal id into another user's). Leading white space and a
// "+" are skipped, reading stops at the first non-digit, a text without
// digits (also one with a leading "-") gives 0 and a value beyond 32 bits
// gives 4294967295. Never throws.

#include <cstdint>
#include <string_view>

namespace kren::server {

std::uint32_t parseUnsigned(std::string_view text);

} // namespace kren::server
