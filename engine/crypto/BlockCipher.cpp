// Included by its bare name so that other libraries can compile this file
// with their own include roots.
#include "BlockCipher.h"

#include <utility>

namespace zek::crypto {

namespace {

constexpr std::size_t kBoxStride = 4; // the S-boxes overlap: box j starts at word 4 j

std::uint32_t loadBigEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8
        | std::uint32_t(bytes[3]);
}

void storeBigEndian(std::uint8_t* bytes, std::uint32_t word)
{
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
}

// Electronic codebook: each whole 8-byte block as two big-endian words, left first.
template<class Transform> void forEachBlock(std::uint8_t* buffer, std::size_t length, Transform&& transform)
{
    const std::size_t whole = length - length % BlockCipher::kBlockBytes;
    for (std::size_t at = 0; at < whole; at += BlockCipher::kBlockBytes) {
        std::uint32_t left = loadBigEndian(buffer + at);
        std::uint32_t right = loadBigEndian(buffer + at + 4);
        transform(left, right);
        storeBigEndian(buffer + at, left);
        storeBigEndian(buffer + at + 4, right);
    }
}

// The round function over S-area `s`; always inlined, as the rounds are the whole cost.
[[gnu::always_inline]] inline std::uint32_t roundOf(const std::uint32_t* s, std::uint32_t x)
{
    const std::uint32_t* s1 = s + kBoxStride;
    const std::uint32_t* s2 = s1 + kBoxStride;
    const std::uint32_t* s3 = s2 + kBoxStride;
    return ((s[x >> 24] + s1[(x >> 16) & 0xFF]) ^ s2[(x >> 8) & 0xFF]) ^ s3[x & 0xFF];
}

} // namespace

BlockCipher::BlockCipher(const InitialTable& table)
    : m_table(table)
{
}

void BlockCipher::encrypt(
    const std::uint8_t* key, std::size_t keyLength, std::uint8_t* buffer, std::size_t length)
{
    setKey(key, keyLength);
    processBuffer(buffer, length, &BlockCipher::encryptBlock);
}

void BlockCipher::decrypt(
    const std::uint8_t* key, std::size_t keyLength, std::uint8_t* buffer, std::size_t length)
{
    setKey(key, keyLength);
    processBuffer(buffer, length, &BlockCipher::decryptBlock);
}

void BlockCipher::setKey(const std::uint8_t* key, std::size_t keyLength)
{
    for (std::size_t i = 0; i < kPArrayWords; ++i)
        m_p[i] = m_table[i];
    // Later boxes overwrite the overlapping start of earlier ones, as stored data expects.
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t k = 0; k < 256; ++k)
            m_s[kBoxStride * j + k] = m_table[kPArrayWords + 256 * j + k];

    if (key != nullptr && keyLength > 0) {
        std::size_t index = 0;
        for (std::size_t i = 0; i < kPArrayWords; ++i) {
            std::uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = word << 8 | key[index];
                index = index + 1 == keyLength ? 0 : index + 1;
            }
            m_p[i] ^= word;
        }
    }

    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (std::size_t i = 0; i < kPArrayWords; i += 2) {
        encryptBlock(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (std::size_t j = 0; j < 4; ++j) {
        for (std::size_t k = 0; k < 128; ++k) {
            encryptBlock(left, right);
            m_s[kBoxStride * j + 2 * k] = left;
            m_s[kBoxStride * j + 2 * k + 1] = right;
        }
    }
}

void BlockCipher::encryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    // Locals, not the references: the halves could alias the key state, which
    // would make the compiler reload it every round.
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (std::size_t i = 0; i < 16; ++i) {
        l ^= m_p[i];
        r ^= roundOf(m_s.data(), l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[16];
    l ^= m_p[17];
    left = l;
    right = r;
}

void BlockCipher::decryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (std::size_t i = 17; i >= 2; --i) {
        l ^= m_p[i];
        r ^= roundOf(m_s.data(), l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[1];
    l ^= m_p[0];
    left = l;
    right = r;
}

void BlockCipher::processBuffer(std::uint8_t* buffer, std::size_t length, BlockFunction function) const
{
    if (buffer == nullptr || function == nullptr)
        return;
    // The two block functions of this class get loops of their own so the
    // compiler can inline the rounds; any other function goes through the pointer.
    if (function == &BlockCipher::encryptBlock)
        forEachBlock(buffer, length, [this](std::uint32_t& l, std::uint32_t& r) { encryptBlock(l, r); });
    else if (function == &BlockCipher::decryptBlock)
        decryptBuffer(buffer, length);
    else
        forEachBlock(buffer, length,
            [this, function](std::uint32_t& l, std::uint32_t& r) { (this->*function)(l, r); });
}

void BlockCipher::decryptBuffer(std::uint8_t* buffer, std::size_t length) const
{
    constexpr std::size_t kLanes = 8;
    constexpr std::size_t kStep = kLanes * kBlockBytes;
    const std::uint32_t* s = m_s.data();
    const std::uint32_t* p = m_p.data();
    const std::size_t whole = length - length % kBlockBytes;
    const std::size_t grouped = whole - whole % kStep;
    for (std::size_t at = 0; at < grouped; at += kStep) {
        std::uint8_t* bytes = buffer + at;
        std::uint32_t l[kLanes];
        std::uint32_t r[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            l[k] = loadBigEndian(bytes + k * kBlockBytes);
            r[k] = loadBigEndian(bytes + k * kBlockBytes + 4);
        }
        // Two rounds per step, so the halves trade places without a swap.
        for (std::size_t i = 17; i >= 3; i -= 2) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                l[k] ^= p[i];
                r[k] ^= roundOf(s, l[k]);
            }
            for (std::size_t k = 0; k < kLanes; ++k) {
                r[k] ^= p[i - 1];
                l[k] ^= roundOf(s, r[k]);
            }
        }
        // The halves end swapped, each with its last P-array word.
        for (std::size_t k = 0; k < kLanes; ++k) {
            storeBigEndian(bytes + k * kBlockBytes, r[k] ^ p[0]);
            storeBigEndian(bytes + k * kBlockBytes + 4, l[k] ^ p[1]);
        }
    }
    forEachBlock(buffer + grouped, whole - grouped,
        [this](std::uint32_t& l, std::uint32_t& r) { decryptBlock(l, r); });
}

} // namespace zek::crypto
