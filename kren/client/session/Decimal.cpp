/*
 * Reads a leading decimal number in one pass without exceptions, holding the sum in 64 bits and
 * narrowing it to 32 only at the end.
 */
#include "kren/client/session/Decimal.h"

#include <algorithm>
#include <limits>

namespace kren::client {

std::optional<int32_t> leadingDecimal(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t first = i;
    // One above the int32 maximum, so "-2147483648" keeps its exact value while "2147483648" is
    // cut to 2147483647 below.
    constexpr int64_t limit = int64_t { std::numeric_limits<int32_t>::max() } + 1;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), limit);
    }
    if (i == first) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    value = std::min<int64_t>(value, std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(value);
}

} // namespace kren::client
