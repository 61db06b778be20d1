#include "tov/bignum.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <new>

namespace tov {

namespace {

BIGNUM* checked(BIGNUM* bn)
{
    if (bn == nullptr) {
        throw std::bad_alloc();
    }
    return bn;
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
    bool ok = BN_div(quotient, remainder, dividend, divisor, ctx) != 0;
    BN_CTX_free(ctx);
    return ok;
}

} // namespace

Bignum::Bignum()
    : m_bn(checked(BN_new()))
{
}

Bignum::Bignum(std::int32_t value)
    : m_bn(checked(BN_new()))
{
    // Widen before negating so the most negative int keeps its exact magnitude.
    std::int64_t wide = value;
    BN_set_word(m_bn, static_cast<BN_ULONG>(wide < 0 ? -wide : wide));
    BN_set_negative(m_bn, wide < 0 ? 1 : 0);
}

Bignum::Bignum(std::string_view text)
    : m_bn(checked(BN_new()))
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
    if (end == pos || end - pos > kMaxDigits) {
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
    BN_free(m_bn);
    m_bn = parsed;
    if (negative && !BN_is_zero(m_bn)) {
        BN_set_negative(m_bn, 1);
    }
}

bool Bignum::isWithinDigitLimit(std::string_view text)
{
    std::size_t pos = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::size_t end = pos;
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
    : m_bn(checked(BN_dup(other.m_bn)))
{
}

Bignum::Bignum(Adopt, bignum_st* owned)
    : m_bn(checked(owned))
{
}

Bignum& Bignum::operator=(const Bignum& other)
{
    if (this != &other) {
        BIGNUM* copy = checked(BN_dup(other.m_bn));
        BN_free(m_bn);
        m_bn = copy;
    }
    return *this;
}

Bignum::~Bignum()
{
    BN_free(m_bn);
}

Bignum Bignum::operator+(const Bignum& other) const
{
    Bignum result;
    BN_add(result.m_bn, m_bn, other.m_bn);
    return result;
}

Bignum Bignum::operator-(const Bignum& other) const
{
    Bignum result;
    BN_sub(result.m_bn, m_bn, other.m_bn);
    return result;
}

Bignum Bignum::operator-() const
{
    Bignum result(Adopt {}, BN_dup(m_bn));
    // OpenSSL keeps zero unsigned, so negating zero stays zero.
    BN_set_negative(result.m_bn, BN_is_negative(m_bn) ? 0 : 1);
    return result;
}

Bignum Bignum::operator/(const Bignum& other) const
{
    Bignum quotient;
    if (!divide(quotient.m_bn, nullptr, m_bn, other.m_bn)) {
        return Bignum();
    }
    return quotient;
}

Bignum Bignum::operator%(const Bignum& other) const
{
    Bignum remainder;
    if (!divide(nullptr, remainder.m_bn, m_bn, other.m_bn)) {
        return Bignum();
    }
    return remainder;
}

Bignum& Bignum::operator+=(const Bignum& other)
{
    BN_add(m_bn, m_bn, other.m_bn);
    return *this;
}

Bignum& Bignum::operator/=(const Bignum& other)
{
    Bignum quotient;
    if (divide(quotient.m_bn, nullptr, m_bn, other.m_bn)) {
        std::swap(m_bn, quotient.m_bn);
    }
    return *this;
}

Bignum Bignum::abs() const
{
    Bignum result(Adopt {}, BN_dup(m_bn));
    BN_set_negative(result.m_bn, 0);
    return result;
}

void Bignum::makeAbs()
{
    BN_set_negative(m_bn, 0);
}

bool Bignum::isNegative() const
{
    return BN_is_negative(m_bn) != 0;
}

bool Bignum::operator==(const Bignum& other) const
{
    return BN_cmp(m_bn, other.m_bn) == 0;
}

std::strong_ordering Bignum::operator<=>(const Bignum& other) const
{
    int c = BN_cmp(m_bn, other.m_bn);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::string Bignum::toString(bool withPlus) const
{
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
