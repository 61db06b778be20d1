/*
 * Does exact integer arithmetic on two forms: a 64-bit value held inline, or an owned OpenSSL
 * number once that is too small. Arithmetic first tries the inline form with an overflow test, and
 * otherwise works on temporary OpenSSL copies of the operands. Results of that path pass through
 * the Adopt constructor, which folds them back inline when they fit. Equality and ordering rely on
 * this: no value in the 64-bit range may stay in the large form.
 */
#include "tov/bignum.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace tov {

namespace {

// Its magnitude, 2^63, has no positive 64-bit counterpart, so negation, abs and division by -1
// must send this value down the OpenSSL path.
constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
// Decimal digits that always fit 64 bits.
constexpr std::size_t kSmallDigits = 18;

static_assert(sizeof(BN_ULONG) >= sizeof(std::uint64_t), "a 64-bit magnitude is one OpenSSL word");

// OpenSSL reports a failed allocation as null; throwing here lets the callers use the pointer
// without a test of their own.
BIGNUM* checked(BIGNUM* bn)
{
    if (bn == nullptr) {
        throw std::bad_alloc();
    }
    return bn;
}

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using OwnedBn = std::unique_ptr<BIGNUM, BnFree>;

BIGNUM* bnOf(std::int64_t value)
{
    BIGNUM* bn = checked(BN_new());
    // The magnitude in unsigned arithmetic, so the lowest value keeps it exactly.
    const auto magnitude = value < 0 ? std::uint64_t { 0 } - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
    if (BN_set_word(bn, static_cast<BN_ULONG>(magnitude)) == 0) {
        BN_free(bn);
        throw std::bad_alloc();
    }
    BN_set_negative(bn, value < 0 ? 1 : 0);
    return bn;
}

// The value when it fits 64 bits.
bool fitsSmall(const BIGNUM* bn, std::int64_t& value)
{
    // BN_get_word cannot represent more than one word, so the width is tested first. The limits
    // differ by sign: magnitude 2^63 fits as the lowest negative value, while +2^63 does not.
    // `value` is written only on success.
    const int bits = BN_num_bits(bn);
    const bool negative = BN_is_negative(bn) != 0;
    if (bits > 64) {
        return false;
    }
    const auto magnitude = static_cast<std::uint64_t>(BN_get_word(bn));
    if (!negative && magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        value = static_cast<std::int64_t>(magnitude);
        return true;
    }
    if (negative && magnitude <= std::uint64_t { 1 } << 63) {
        value = static_cast<std::int64_t>(std::uint64_t { 0 } - magnitude);
        return true;
    }
    return false;
}

// Truncating division with a temporary context. A zero divisor is refused
// here rather than by BN_div, which would leave an entry on the thread's
// OpenSSL error queue for unrelated callers to trip over.
bool divide(BIGNUM* quotient, BIGNUM* remainder, const BIGNUM* dividend, const BIGNUM* divisor)
{
    if (BN_is_zero(divisor)) {
        return false;
    }
    BN_CTX* ctx = BN_CTX_new();
    if (ctx == nullptr) {
        return false;
    }
    // BN_div accepts null for whichever result the caller does not want, which is how the
    // operators ask for one of the two.
    bool ok = BN_div(quotient, remainder, dividend, divisor, ctx) != 0;
    BN_CTX_free(ctx);
    return ok;
}

} // namespace

Bignum::Bignum() = default;

Bignum::Bignum(std::int32_t value)
    : m_small(value)
{
}

Bignum::Bignum(std::string_view text)
{
    bool negative = false;
    std::size_t pos = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        pos = 1;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    // Leading zeros count as digits too. Returning here leaves the members at their defaults,
    // which is the value 0.
    if (end == pos || end - pos > kMaxDigits) {
        return;
    }
    // Eighteen nines are below 2^63 (about 9.22 * 10^18), so the loop cannot overflow: "-12x"
    // builds 1, then 12, and ends as -12.
    if (end - pos <= kSmallDigits) {
        std::int64_t value = 0;
        for (std::size_t i = pos; i < end; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        m_small = negative ? -value : value;
        return;
    }
    // BN_dec2bn wants a zero-terminated text; pass it the digits alone so the
    // sign handling above is the only one.
    std::string digits(text.substr(pos, end - pos));
    BIGNUM* parsed = nullptr;
    if (BN_dec2bn(&parsed, digits.c_str()) == 0 || parsed == nullptr) {
        BN_free(parsed);
        return;
    }
    if (negative && !BN_is_zero(parsed)) {
        BN_set_negative(parsed, 1);
    }
    *this = Bignum(Adopt {}, parsed);
}

bool Bignum::isWithinDigitLimit(std::string_view text)
{
    std::size_t pos = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::size_t end = pos;
    // Counting stops at 257 digits, enough to answer, so a huge text is not scanned to its end.
    while (end < text.size() && end - pos <= kMaxDigits && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    return end - pos <= kMaxDigits;
}

Bignum::Bignum(const char* text)
    : Bignum(text != nullptr ? std::string_view(text) : std::string_view())
{
}

Bignum::Bignum(const Bignum& other)
    : m_small(other.m_small)
    , m_bn(other.isSmall() ? nullptr : checked(BN_dup(other.m_bn)))
{
}

// Takes ownership even when the value fits inline: `bn` then frees the number on return, and only
// a large value is released into m_bn.
Bignum::Bignum(Adopt, bignum_st* owned)
{
    OwnedBn bn(checked(owned));
    if (!fitsSmall(bn.get(), m_small)) {
        m_bn = bn.release();
    }
}

Bignum& Bignum::operator=(const Bignum& other)
{
    if (this != &other) {
        // Duplicated before the old number is freed, so a failed allocation throws with this value
        // intact.
        BIGNUM* copy = other.isSmall() ? nullptr : checked(BN_dup(other.m_bn));
        BN_free(m_bn);
        m_bn = copy;
        m_small = other.m_small;
    }
    return *this;
}

// Both fields are emptied in the source, so only one object frees the number and the source reads
// as 0.
Bignum::Bignum(Bignum&& other) noexcept
    : m_small(std::exchange(other.m_small, 0))
    , m_bn(std::exchange(other.m_bn, nullptr))
{
}

Bignum& Bignum::operator=(Bignum&& other) noexcept
{
    if (this != &other) {
        BN_free(m_bn);
        m_bn = std::exchange(other.m_bn, nullptr);
        m_small = std::exchange(other.m_small, 0);
    }
    return *this;
}

Bignum::~Bignum()
{
    BN_free(m_bn);
}

bignum_st* Bignum::newBn() const
{
    return isSmall() ? bnOf(m_small) : checked(BN_dup(m_bn));
}

Bignum Bignum::operator+(const Bignum& other) const
{
    std::int64_t sum = 0;
    // The builtin reports overflow instead of wrapping. 9223372036854775807 + 1 fails the test and
    // is computed again below as the large value 2^63.
    if (isSmall() && other.isSmall() && !__builtin_add_overflow(m_small, other.m_small, &sum)) {
        return Bignum(sum, Adopt {});
    }
    OwnedBn a(newBn());
    OwnedBn b(other.newBn());
    BN_add(a.get(), a.get(), b.get());
    return Bignum(Adopt {}, a.release());
}

Bignum Bignum::operator-(const Bignum& other) const
{
    std::int64_t difference = 0;
    if (isSmall() && other.isSmall() && !__builtin_sub_overflow(m_small, other.m_small, &difference)) {
        return Bignum(difference, Adopt {});
    }
    OwnedBn a(newBn());
    OwnedBn b(other.newBn());
    BN_sub(a.get(), a.get(), b.get());
    return Bignum(Adopt {}, a.release());
}

Bignum Bignum::operator-() const
{
    if (isSmall() && m_small != kLowest) {
        return Bignum(-m_small, Adopt {});
    }
    BIGNUM* result = newBn();
    // OpenSSL keeps zero unsigned, so negating zero stays zero.
    BN_set_negative(result, BN_is_negative(result) ? 0 : 1);
    return Bignum(Adopt {}, result);
}

Bignum Bignum::operator/(const Bignum& other) const
{
    // The lowest value divided by -1 is 2^63, which a 64-bit division cannot give. In range, -7 /
    // 2 gives -3.
    if (isSmall() && other.isSmall() && !(m_small == kLowest && other.m_small == -1)) {
        return other.m_small == 0 ? Bignum() : Bignum(m_small / other.m_small, Adopt {});
    }
    OwnedBn a(newBn());
    OwnedBn b(other.newBn());
    OwnedBn quotient(checked(BN_new()));
    if (!divide(quotient.get(), nullptr, a.get(), b.get())) {
        return Bignum();
    }
    return Bignum(Adopt {}, quotient.release());
}

Bignum Bignum::operator%(const Bignum& other) const
{
    // The remainder for the lowest value and -1 is 0, but the built-in % is undefined for that
    // pair because the quotient overflows. In range, -7 % 2 gives -1.
    if (isSmall() && other.isSmall() && !(m_small == kLowest && other.m_small == -1)) {
        return other.m_small == 0 ? Bignum() : Bignum(m_small % other.m_small, Adopt {});
    }
    OwnedBn a(newBn());
    OwnedBn b(other.newBn());
    OwnedBn remainder(checked(BN_new()));
    if (!divide(nullptr, remainder.get(), a.get(), b.get())) {
        return Bignum();
    }
    return Bignum(Adopt {}, remainder.release());
}

Bignum& Bignum::operator+=(const Bignum& other)
{
    std::int64_t sum = 0;
    // The sum goes to a local first, so on overflow m_small still holds the old value for the full
    // addition below.
    if (isSmall() && other.isSmall() && !__builtin_add_overflow(m_small, other.m_small, &sum)) {
        m_small = sum;
        return *this;
    }
    *this = *this + other;
    return *this;
}

Bignum& Bignum::operator/=(const Bignum& other)
{
    if (isSmall() && other.isSmall() && !(m_small == kLowest && other.m_small == -1)) {
        if (other.m_small != 0) {
            m_small /= other.m_small;
        }
        return *this;
    }
    // operator/ answers 0 for a zero divisor, so it must not be reached then: this test keeps a
    // large value unchanged.
    if (other.isSmall() ? other.m_small != 0 : !BN_is_zero(other.m_bn)) {
        *this = *this / other;
    }
    return *this;
}

Bignum Bignum::abs() const
{
    if (isSmall() && m_small != kLowest) {
        return Bignum(m_small < 0 ? -m_small : m_small, Adopt {});
    }
    BIGNUM* result = newBn();
    BN_set_negative(result, 0);
    return Bignum(Adopt {}, result);
}

void Bignum::makeAbs()
{
    *this = abs();
}

bool Bignum::isNegative() const
{
    return isSmall() ? m_small < 0 : BN_is_negative(m_bn) != 0;
}

bool Bignum::operator==(const Bignum& other) const
{
    if (isSmall() || other.isSmall()) {
        return isSmall() && other.isSmall() && m_small == other.m_small;
    }
    return BN_cmp(m_bn, other.m_bn) == 0;
}

std::strong_ordering Bignum::operator<=>(const Bignum& other) const
{
    if (isSmall() && other.isSmall()) {
        return m_small <=> other.m_small;
    }
    // A large value lies beyond every small one on the side of its sign.
    if (isSmall()) {
        return BN_is_negative(other.m_bn) ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (other.isSmall()) {
        return BN_is_negative(m_bn) ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    int c = BN_cmp(m_bn, other.m_bn);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::string Bignum::toString(bool withPlus) const
{
    if (isSmall()) {
        // The longest 64-bit text has 20 characters, "-9223372036854775808". to_chars writes no
        // closing zero, so the length comes from `end`.
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, m_small).ptr;
        std::string text;
        if (withPlus && m_small >= 0) {
            text += '+';
        }
        text.append(digits, static_cast<std::size_t>(end - digits));
        return text;
    }
    char* digits = BN_bn2dec(m_bn);
    if (digits == nullptr) {
        throw std::bad_alloc();
    }
    std::string text;
    if (withPlus && !BN_is_negative(m_bn)) {
        text += '+';
    }
    text += digits; // carries its own "-" for negative values
    OPENSSL_free(digits);
    return text;
}

} // namespace tov
