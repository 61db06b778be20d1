#include "tov/bignum.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using tov::Bignum;

TEST(Bignum, ParsesSignedDecimalText)
{
    struct Case {
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        { "25000", "25000" },
        { "+8000", "8000" }, // the server signs every amount
        { "-1000", "-1000" },
        { "-20000", "-20000" },
        { "", "0" },
        { "-", "0" },
        { "+", "0" },
        { "abc", "0" },
        { "+-5", "0" },
        { "--5", "0" },
        { "-0", "0" },
        { "12ab34", "12" },
        { "007", "7" },
        { " 5", "0" },
        { "123456789012345678901234567890", "123456789012345678901234567890" },
        { "-98765432109876543210x", "-98765432109876543210" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bignum(c.text).toString(), c.value) << "text '" << c.text << "'";
        EXPECT_EQ(Bignum(std::string(c.text)).toString(), c.value) << "text '" << c.text << "'";
    }
    EXPECT_EQ(Bignum(static_cast<const char*>(nullptr)).toString(), "0");
    EXPECT_FALSE(Bignum("-0").isNegative());
}

TEST(Bignum, TextWithPlusFlag)
{
    EXPECT_EQ(Bignum(8000).toString(true), "+8000");
    EXPECT_EQ(Bignum(-1000).toString(true), "-1000");
    EXPECT_EQ(Bignum(0).toString(true), "+0");
    EXPECT_EQ(Bignum(8000).toString(), "8000");
    EXPECT_EQ(Bignum(-1000).toString(), "-1000");
    // Round trip of what the server sends.
    EXPECT_EQ(Bignum("+8000").toString(true), "+8000");
}

TEST(Bignum, FromIntKeepsExtremes)
{
    EXPECT_EQ(Bignum(INT_MAX).toString(), "2147483647");
    EXPECT_EQ(Bignum(INT_MIN).toString(), "-2147483648");
    EXPECT_EQ(Bignum().toString(), "0");
}

TEST(Bignum, Arithmetic)
{
    EXPECT_EQ((Bignum(25000) + Bignum(-8000)).toString(), "17000");
    EXPECT_EQ((Bignum(1000) - Bignum(3000)).toString(), "-2000");
    EXPECT_EQ((-Bignum(5)).toString(), "-5");
    EXPECT_EQ((-Bignum(-5)).toString(), "5");
    EXPECT_EQ((-Bignum(0)).toString(true), "+0");
    EXPECT_EQ((Bignum(INT_MAX) + Bignum(INT_MAX)).toString(), "4294967294");

    Bignum total(100);
    total += Bignum(-250);
    EXPECT_EQ(total.toString(), "-150");
    EXPECT_EQ(total.abs().toString(), "150");
    EXPECT_EQ(total.toString(), "-150");
    total.makeAbs();
    EXPECT_EQ(total.toString(), "150");
}

TEST(Bignum, DivisionTruncatesTowardZero)
{
    struct Case {
        int a, b;
        const char* quotient;
        const char* remainder;
    };
    const Case cases[] = {
        { -7, 2, "-3", "-1" },
        { 7, 2, "3", "1" },
        { 7, -2, "-3", "1" },
        { -7, -2, "3", "-1" },
        { 0, 5, "0", "0" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ((Bignum(c.a) / Bignum(c.b)).toString(), c.quotient) << c.a << "/" << c.b;
        EXPECT_EQ((Bignum(c.a) % Bignum(c.b)).toString(), c.remainder) << c.a << "%" << c.b;
    }
    Bignum value(-7);
    value /= Bignum(2);
    EXPECT_EQ(value.toString(), "-3");
}

TEST(Bignum, DivisionByZeroFailsQuietly)
{
    EXPECT_EQ((Bignum(1234) / Bignum(0)).toString(), "0");
    EXPECT_EQ((Bignum(1234) % Bignum(0)).toString(), "0");
    Bignum value(1234);
    value /= Bignum(0);
    EXPECT_EQ(value.toString(), "1234");
}

TEST(Bignum, Comparisons)
{
    Bignum small(-5), big("123456789012345678901234567890");
    EXPECT_TRUE(small < big);
    EXPECT_TRUE(small <= big);
    EXPECT_TRUE(big > small);
    EXPECT_TRUE(big >= small);
    EXPECT_TRUE(small != big);
    EXPECT_TRUE(Bignum(3) <= Bignum(3));
    EXPECT_TRUE(Bignum(3) >= Bignum(3));
    EXPECT_FALSE(Bignum(3) != Bignum("+3"));
    EXPECT_FALSE(Bignum(3) < Bignum(3));
}

TEST(Bignum, CopiesAreIndependent)
{
    Bignum* source = new Bignum(42);
    Bignum copy(*source);
    Bignum assigned;
    assigned = *source;
    *source += Bignum(1);
    EXPECT_EQ(copy.toString(), "42");
    delete source;
    EXPECT_EQ(copy.toString(), "42");
    EXPECT_EQ(assigned.toString(), "42");

    Bignum& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned.toString(), "42");
}

TEST(Bignum, TextsPastTheDigitLimitReadAsZero)
{
    const std::string longest(Bignum::kMaxDigits, '9');
    EXPECT_EQ(Bignum(longest).toString(), longest);
    EXPECT_EQ(Bignum("-" + longest).toString(), "-" + longest);
    EXPECT_TRUE(Bignum::isWithinDigitLimit("+" + longest + "x123"));
    EXPECT_FALSE(Bignum::isWithinDigitLimit(longest + "9"));
    EXPECT_EQ(Bignum(longest + "9").toString(), "0");
    // A million digits would take seconds to read and print; refused at once.
    const std::string huge(1'000'000, '7');
    EXPECT_FALSE(Bignum::isWithinDigitLimit("-" + huge));
    EXPECT_EQ(Bignum("-" + huge).toString(), "0");
}
