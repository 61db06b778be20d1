#include "kren/text/LargeNumber.h"

#include <array>
#include <string_view>

namespace kren::text {

namespace {

// Index i is the unit of the i-th group of four digits, counted from 1.
constexpr std::array<std::string_view, 19> kUnits = {
    "",
    "",
    "<万>",
    "<億>",
    "<兆>",
    "<京>",
    "<垓>",
    "<抒>",
    "<穣>",
    "<溝>",
    "<澗>",
    "<正>",
    "<載>",
    "<極>",
    "<恒河沙>",
    "<阿僧祇>",
    "<那由多>",
    "<不可思議>",
    "<無量大数>",
};

// Units up to this index are followed by the lower group.
constexpr int kLastUnitWithLowerGroup = 12;
constexpr int kLastGroup = 17;

} // namespace

std::string formatLargeNumber(const tov::Bignum& number)
{
    static const tov::Bignum plainLimit(100000);
    static const tov::Bignum twoGroups(100000000);
    static const tov::Bignum group(10000);
    if (number.abs() < plainLimit) {
        return number.toString();
    }
    std::string out = number.isNegative() ? "-" : "";
    tov::Bignum m = number.abs();
    int i = 1;
    while (i < kLastGroup && m >= twoGroups) {
        m /= group;
        ++i;
    }
    out += (m / group).toString();
    out += kUnits[static_cast<size_t>(i) + 1];
    const tov::Bignum lower = m % group;
    if (i <= kLastUnitWithLowerGroup && lower > tov::Bignum(0)) {
        out += lower.toString();
        out += kUnits[static_cast<size_t>(i)];
    }
    return out;
}

} // namespace kren::text
