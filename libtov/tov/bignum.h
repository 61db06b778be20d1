#pragma once

// A signed integer of unbounded size for every point, money and stone amount,
// so that no score overflows and the server's signed decimal texts ("+8000",
// "-1000", "25000") convert without loss. A value that fits 64 bits (every
// score) is kept inline; a larger one owns one OpenSSL BIGNUM, which copies
// duplicate. Results are exact either way and come back inline when they fit.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct bignum_st;

namespace tov {

class Bignum {
public:
    // Decimal texts longer than this read as 0: far above any score and past
    // the largest unit the game's number texts name (10^68), and it keeps
    // reading and printing a number from outside quick.
    static constexpr std::size_t kMaxDigits = 256;

    Bignum();
    Bignum(std::int32_t value);
    // An optional sign ("-" or "+"), then decimal digits; reading stops at the
    // first other character, and a text without leading digits is 0, as is
    // one with more than kMaxDigits leading digits.
    explicit Bignum(std::string_view text);
    explicit Bignum(const char* text);
    explicit Bignum(const std::string& text)
        : Bignum(std::string_view(text))
    {
    }

    Bignum(const Bignum& other);
    Bignum& operator=(const Bignum& other);
    // A moved-from value is 0.
    Bignum(Bignum&& other) noexcept;
    Bignum& operator=(Bignum&& other) noexcept;
    ~Bignum();

    Bignum operator+(const Bignum& other) const;
    Bignum operator-(const Bignum& other) const;
    Bignum operator-() const;
    // Quotient truncated toward zero, remainder with the dividend's sign; by
    // zero both give 0.
    Bignum operator/(const Bignum& other) const;
    Bignum operator%(const Bignum& other) const;
    Bignum& operator+=(const Bignum& other);
    // By zero the value stays as it was.
    Bignum& operator/=(const Bignum& other);

    // Whether the text's leading digits (after an optional sign) are at most kMaxDigits.
    static bool isWithinDigitLimit(std::string_view text);

    Bignum abs() const;
    void makeAbs();
    bool isNegative() const;

    bool operator==(const Bignum& other) const;
    std::strong_ordering operator<=>(const Bignum& other) const;

    // Decimal text, "-" for negative values; with `withPlus` a value that is
    // not negative begins with "+" ("+0" for zero).
    std::string toString(bool withPlus = false) const;

private:
    struct Adopt { };
    // Takes the number over, inline when it fits.
    Bignum(Adopt, bignum_st* owned);
    explicit Bignum(std::int64_t value, Adopt)
        : m_small(value)
    {
    }
    bool isSmall() const { return m_bn == nullptr; }
    // The value as a new OpenSSL number for the caller to free.
    bignum_st* newBn() const;

    // Used while m_bn is null. An OpenSSL number is kept only for a value
    // outside the 64-bit range, so a large value is beyond every small one.
    std::int64_t m_small = 0;
    bignum_st* m_bn = nullptr;
};

} // namespace tov
