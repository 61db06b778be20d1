#pragma once
// Large amounts written with the Japanese units of ten thousand: the two most
// significant groups of four digits, each followed by its unit as a tag (so
// the unit is drawn smaller), e.g. 1234567890 as "12<億>3456<万>".

#include "tov/bignum.h"

#include <string>

namespace kren::text {

// Below 100000 in magnitude the plain decimal text; otherwise the upper group
// and its unit, then the lower group and its unit unless it is 0 or the upper
// unit is "<恒河沙>" or higher. Beyond the highest unit the upper group grows.
std::string formatLargeNumber(const tov::Bignum& number);

} // namespace kren::text
