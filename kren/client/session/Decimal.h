#pragma once
// Numbers in game-server arguments, read without exceptions: the decimal number at the start of the
// text (leading blanks and one sign allowed), saturated to 32 bits; none when there are no digits.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kren::client {

std::optional<int32_t> leadingDecimal(std::string_view text);

inline int32_t decimalOr(std::string_view text, int32_t fallback)
{
    return leadingDecimal(text).value_or(fallback);
}

} // namespace kren::client
