/*
 * Pins the text form of an error code and the rule that kind 5, the default, means no error.
 */
#include "kren/server/ErrorInfo.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using kren::server::ErrorInfo;

TEST(ErrorInfo, CodeText)
{
    // Kinds 0 to 4 give the letters F, U, N, C and R; the other two numbers follow in plain
    // decimal without padding. A kind outside that range gives an empty text.
    const struct {
        ErrorInfo info;
        const char* text;
    } cases[] = {
        { { 0, 3, 7 }, "F307" },
        { { 2, 0, 0 }, "N000" },
        { { 1, 0, 3 }, "U003" },
        { { 3, 12, 345 }, "C12345" },
        { { 4, -1, -2 }, "R-1-2" },
        { { 0, INT_MIN, INT_MIN }, "F-2147483648-2147483648" },
        { { 5, 1, 1 }, "" },
        { { -1, 1, 1 }, "" },
        { { 6, 1, 1 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.info.codeText(), c.text);
}

TEST(ErrorInfo, ValidMeansAnError)
{
    EXPECT_FALSE(ErrorInfo().isValid());
    EXPECT_EQ(ErrorInfo().kind, 5);
    EXPECT_TRUE(ErrorInfo(4, 0, 0).isValid());
    const ErrorInfo full(1, 0, 3, "message", "title");
    EXPECT_EQ(full.message, "message");
    EXPECT_EQ(full.title, "title");
    EXPECT_TRUE(ErrorInfo(2, 0, 0).message.empty());
}

} // namespace
