/*
 * Checks Bignum, a signed integer of arbitrary size, in two ways. Tables of fixed cases state its
 * own rules for parsing, signs, division by zero, copying, moving and the digit limit. A long run
 * of pseudo-random operands then compares its arithmetic and comparisons with OpenSSL's BIGNUM,
 * using decimal text as the common form. The operands gather around the edges of the 32- and
 * 64-bit ranges, where a small representation would overflow.
 */
#include "tov/bignum.h"

#include <gtest/gtest.h>

#include <utility>

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

using tov::Bignum;

// At most one sign is read, then digits up to the first other character; what follows is ignored,
// so "12ab34" is 12. Without a digit directly after the optional sign the value is 0, which is why
// "+-5" and " 5" give 0.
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
        // Both constructors, from a C string and from std::string, must agree.
        EXPECT_EQ(Bignum(c.text).toString(), c.value) << "text '" << c.text << "'";
        EXPECT_EQ(Bignum(std::string(c.text)).toString(), c.value) << "text '" << c.text << "'";
    }
    // The cast selects the C string constructor; a null pointer reads as 0.
    EXPECT_EQ(Bignum(static_cast<const char*>(nullptr)).toString(), "0");
    // Zero has no sign, or "-0" and "0" would print or compare differently.
    EXPECT_FALSE(Bignum("-0").isNegative());
}

TEST(Bignum, TextWithPlusFlag)
{
    EXPECT_EQ(Bignum(8000).toString(true), "+8000");
    EXPECT_EQ(Bignum(-1000).toString(true), "-1000");
    // With the flag, zero gets a plus as well.
    EXPECT_EQ(Bignum(0).toString(true), "+0");
    EXPECT_EQ(Bignum(8000).toString(), "8000");
    EXPECT_EQ(Bignum(-1000).toString(), "-1000");
    // Round trip of what the server sends.
    EXPECT_EQ(Bignum("+8000").toString(true), "+8000");
}

TEST(Bignum, FromIntKeepsExtremes)
{
    EXPECT_EQ(Bignum(INT_MAX).toString(), "2147483647");
    // The magnitude 2147483648 doesn't fit an int, so negating the value as an int would overflow.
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
    // abs() returns a new value and leaves total at -150, as the next line confirms; makeAbs()
    // changes the object itself.
    EXPECT_EQ(total.abs().toString(), "150");
    EXPECT_EQ(total.toString(), "-150");
    total.makeAbs();
    EXPECT_EQ(total.toString(), "150");
}

// The quotient drops its fraction and the remainder takes the sign of the dividend, so quotient *
// divisor + remainder gives the dividend again: -3 * 2 + -1 = -7.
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

// The operators differ here: / and % return 0, while /= leaves its left side as it was.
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
    // One operand is far beyond 64 bits, so comparisons between a small and a large value are
    // covered.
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
    // The source lives on the heap so that it can be destroyed while its copies are still in use.
    // A copy that shared its storage would show the added 1 or read freed memory.
    Bignum* source = new Bignum(42);
    Bignum copy(*source);
    Bignum assigned;
    assigned = *source;
    *source += Bignum(1);
    EXPECT_EQ(copy.toString(), "42");
    delete source;
    EXPECT_EQ(copy.toString(), "42");
    EXPECT_EQ(assigned.toString(), "42");

    // The alias turns the next line into a self-assignment, which must not release the value
    // before copying it.
    Bignum& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned.toString(), "42");
}

// A move takes the value, small or beyond 64 bits, and leaves 0 behind.
TEST(Bignum, MovesTakeTheValueAndLeaveZero)
{
    for (const char* text : { "42", "-123456789012345678901234567890" }) {
        Bignum source(text);
        Bignum moved(std::move(source));
        EXPECT_EQ(moved.toString(), text);
        // Reading a moved-from object is valid here because this class promises 0, more than the
        // language asks for.
        EXPECT_EQ(source.toString(), "0");
        Bignum assigned(7);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.toString(), text);
        EXPECT_EQ(moved.toString(), "0");
        Bignum& alias = assigned;
        // Moving an object onto itself is the exception to that rule: the value must stay and not
        // become 0.
        assigned = std::move(alias);
        EXPECT_EQ(assigned.toString(), text);
        // The object was emptied by the first move and must accept a new value.
        source = assigned;
        source += Bignum(1);
        EXPECT_EQ(assigned.toString(), text) << "still independent of a copy";
    }
}

// The limit counts digits only. A sign, or text after the digits, doesn't use it up, and
// kMaxDigits digits still fit. One digit more makes the whole value 0; it is not cut to the
// allowed length.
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

namespace {

// The reference: the same operation straight through OpenSSL, as decimal text.
struct Reference {
    // The sign is skipped for BN_dec2bn and set afterwards, since that function doesn't take a
    // leading plus. It allocates the number itself because bn starts as null; an uninitialised
    // pointer would be taken for an existing number.
    explicit Reference(const std::string& text)
    {
        const bool negative = text[0] == '-';
        BN_dec2bn(&bn, text.c_str() + (negative || text[0] == '+' ? 1 : 0));
        BN_set_negative(bn, negative ? 1 : 0);
    }
    // The destructor frees bn, so a copy would free the same number twice.
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() { BN_free(bn); }

    static std::string text(const BIGNUM* value)
    {
        // OpenSSL allocates this text, so it is copied into a string and then released with
        // OPENSSL_free.
        char* digits = BN_bn2dec(value);
        std::string out(digits);
        OPENSSL_free(digits);
        return out;
    }

    BIGNUM* bn = nullptr;
};

// Operands that sit on and around the edges of the 32- and 64-bit ranges,
// small ones, and ones of up to forty digits.
std::string randomOperand(std::mt19937_64& random)
{
    // 4611686018427387904 is half of 9223372036854775808, so adding it to itself gives the first
    // value past the signed 64-bit range.
    static const char* const kEdges[] = { "0", "1", "-1", "2147483647", "-2147483648", "4294967296",
        "9223372036854775807", "-9223372036854775808", "9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "-18446744073709551616", "4611686018427387904" };
    // A quarter of the operands come from the edges, a quarter are shifted 64-bit values and half
    // are digit strings.
    switch (random() % 4) {
    case 0: {
        const std::string edge = kEdges[random() % std::size(kEdges)];
        // The edge itself or a step beside it, through the reference.
        Reference r(edge);
        // Adding 0 to 2 and then subtracting 0 to 2 lands at most two steps either side of the
        // edge.
        BN_add_word(r.bn, random() % 3);
        BN_sub_word(r.bn, random() % 3);
        return Reference::text(r.bn);
    }
    case 1:
        // The shift by 0 to 63 bits spreads the sizes; unshifted random values would nearly all be
        // close to the full 64 bits.
        return std::to_string(static_cast<std::int64_t>(random()) >> (random() % 64));
    default: {
        std::string text = random() % 2 == 0 ? "-" : "";
        const std::size_t digits = 1 + random() % 40;
        for (std::size_t i = 0; i < digits; ++i) {
            // The first digit is 1 to 9, so the text has no leading zeros and its length is the
            // true number of digits.
            text += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
        }
        return text;
    }
    }
}

} // namespace

TEST(Bignum, MatchesOpenSslOnEveryOperationAroundThe64BitEdges)
{
    // A fixed seed gives the same operands in every run, so a failure can be repeated.
    std::mt19937_64 random(0x5eed);
    BN_CTX* ctx = BN_CTX_new();
    int crossings = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string x = randomOperand(random);
        const std::string y = randomOperand(random);
        const Bignum a(x);
        const Bignum b(y);
        Reference ra(x);
        Reference rb(y);
        ASSERT_EQ(a.toString(), Reference::text(ra.bn)) << x;
        // Starting from x only provides an allocated number; BN_add overwrites its value.
        Reference sum(x);
        BN_add(sum.bn, ra.bn, rb.bn);
        Reference difference(x);
        BN_sub(difference.bn, ra.bn, rb.bn);
        const std::string what = x + " " + y;
        EXPECT_EQ((a + b).toString(), Reference::text(sum.bn)) << what;
        EXPECT_EQ((a - b).toString(), Reference::text(difference.bn)) << what;
        Bignum accumulated = a;
        accumulated += b;
        EXPECT_EQ(accumulated.toString(), Reference::text(sum.bn)) << what;
        // Text length serves as a rough measure of the range: 9223372036854775807 has 19 digits. A
        // trial counts when just one of a and the sum is shorter than 19 characters, the minus
        // sign included.
        crossings += (a.toString().size() < 19) != (accumulated.toString().size() < 19) ? 1 : 0;
        // BN_div fails on a zero divisor, so OpenSSL can't serve as the reference there and
        // Bignum's own rule is checked instead.
        if (!BN_is_zero(rb.bn)) {
            Reference quotient(x);
            Reference remainder(x);
            BN_div(quotient.bn, remainder.bn, ra.bn, rb.bn, ctx);
            EXPECT_EQ((a / b).toString(), Reference::text(quotient.bn)) << what;
            EXPECT_EQ((a % b).toString(), Reference::text(remainder.bn)) << what;
            Bignum divided = a;
            divided /= b;
            EXPECT_EQ(divided.toString(), Reference::text(quotient.bn)) << what;
        } else {
            EXPECT_EQ((a / b).toString(), "0");
            Bignum divided = a;
            divided /= b;
            EXPECT_EQ(divided.toString(), a.toString());
        }
        Reference negated(x);
        // OpenSSL ignores a negative sign on zero, so the negation of 0 stays "0" on both sides.
        BN_set_negative(negated.bn, BN_is_negative(ra.bn) ? 0 : 1);
        EXPECT_EQ((-a).toString(), Reference::text(negated.bn)) << x;
        Reference magnitude(x);
        BN_set_negative(magnitude.bn, 0);
        EXPECT_EQ(a.abs().toString(), Reference::text(magnitude.bn)) << x;
        Bignum made = a;
        made.makeAbs();
        EXPECT_EQ(made.toString(true), "+" + Reference::text(magnitude.bn)) << x;
        EXPECT_EQ(a.isNegative(), BN_is_negative(ra.bn) != 0) << x;
        // One three-way result decides what all six operators must return, so they can't
        // contradict one another unnoticed.
        const int order = BN_cmp(ra.bn, rb.bn);
        EXPECT_EQ(a == b, order == 0) << what;
        EXPECT_EQ(a != b, order != 0) << what;
        EXPECT_EQ(a < b, order < 0) << what;
        EXPECT_EQ(a <= b, order <= 0) << what;
        EXPECT_EQ(a > b, order > 0) << what;
        EXPECT_EQ(a >= b, order >= 0) << what;
        // A value read back from its own text is the same value.
        EXPECT_EQ(Bignum(a.toString(true)), a) << x;
        // Stops after the first failing trial; otherwise one fault could print thousands of
        // messages.
        if (HasFailure()) {
            break;
        }
    }
    BN_CTX_free(ctx);
    // Guards the generator, not Bignum: if its operands changed so that few sums crossed the
    // range, the trials would pass without testing the hard part. After an early stop above, this
    // may fail as well.
    EXPECT_GT(crossings, 500); // sums that leave or enter the 64-bit range
}
