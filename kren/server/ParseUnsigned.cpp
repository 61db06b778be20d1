/*
 * Turns decimal text into a 32-bit number in one pass, summing in 64 bits so that an overflow
 * shows before it can wrap.
 */
#include "kren/server/ParseUnsigned.h"

#include <limits>

namespace kren::server {

std::uint32_t parseUnsigned(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Held at 4294967296, the sum times ten plus nine stays far inside 64 bits, however long
        // the text.
        if (value > kMax)
            value = kMax + 1; // saturated; more digits cannot bring it back
    }
    return value > kMax ? static_cast<std::uint32_t>(kMax) : static_cast<std::uint32_t>(value);
}

} // namespace kren::server
