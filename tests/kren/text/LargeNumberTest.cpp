// Large amounts with the Japanese units, the units being tags.

#include "kren/text/LargeNumber.h"

#include <gtest/gtest.h>

using kren::text::formatLargeNumber;

TEST(LargeNumberTest, TwoGroupsOfFourDigitsWithTheirUnits)
{
    struct Case {
        const char* number;
        const char* expected;
    };
    const Case cases[] = {
        { "0", "0" },
        { "99999", "99999" },
        { "-99999", "-99999" },
        { "100000", "10<万>" },
        { "123456", "12<万>3456" },
        { "1234567890", "12<億>3456<万>" },
        { "-120000", "-12<万>" },
        { "100000000", "1<億>" },
        { "99999999", "9999<万>9999" },
        { "100000001", "1<億>" }, // the lowest group is not shown
        { "1000010000", "10<億>1<万>" },
        { "12345678901234", "12<兆>3456<億>" },
        // The last unit followed by the lower group.
        { "1234567800000000000000000000000000000000000000000000", "1234<極>5678<載>" },
        // From "<恒河沙>" up the lower group is left out.
        { "12345678000000000000000000000000000000000000000000000000", "1234<恒河沙>" },
        { "-12345678000000000000000000000000000000000000000000000000", "-1234<恒河沙>" },
        // Beyond the highest unit the upper group grows.
        { "100000000000000000000000000000000000000000000000000000000000000000000", "1<無量大数>" },
        { "1000000000000000000000000000000000000000000000000000000000000000000000000", "10000<無量大数>" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLargeNumber(tov::Bignum(c.number)), c.expected) << c.number;
    }
}
