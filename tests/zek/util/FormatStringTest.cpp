#include "engine/util/FormatString.h"

#include <gtest/gtest.h>

namespace zek::util {
namespace {

TEST(FormatStringTest, FormatsLikeSnprintf)
{
    EXPECT_EQ(formatString("%s-%03d-%.2f", "id", 7, 1.5), "id-007-1.50");
    EXPECT_EQ(formatString("%s", ""), "");
}

TEST(FormatStringTest, ResultsAtAndPastTheFirstBufferAreWhole)
{
    // 1023 bytes fit the first buffer with its terminator; 1024 and longer need a larger one.
    for (int length : { 1, 1023, 1024, 1025, 2047, 2048, 5000, 70000 }) {
        SCOPED_TRACE(length);
        const std::string expected(static_cast<std::size_t>(length), 'x');
        EXPECT_EQ(formatString("%s", expected.c_str()), expected);
        EXPECT_EQ(
            formatString("%*d", length, 5), std::string(static_cast<std::size_t>(length) - 1, ' ') + "5");
    }
}

} // namespace
} // namespace zek::util
