/*
 * Checks how a seed and a length become a key stream, and how that stream is XORed over bytes in
 * place. The constructor and setKey build the same stream, and the position modulo the length
 * picks the first key byte. Applying the XOR twice at one position restores the data.
 */
#include "kren/server/xorsql/XorCrypter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using kren::server::xorsql::XorCrypter;

TEST(XorCrypter, KeyStreamIsTheLowByteOfEachTwisterOutput)
{
    // The standard generator seeded with 5489 first gives 3499211612
    // (0xD091BB5C) and then 581869302 (0x22AE9EF6).
    XorCrypter crypter(5489, 4);
    ASSERT_EQ(crypter.keyStream().size(), 4u);
    EXPECT_EQ(crypter.keyStream()[0], 0x5C);
    EXPECT_EQ(crypter.keyStream()[1], 0xF6);
    XorCrypter again;
    again.setKey(5489, 4);
    EXPECT_EQ(again.keyStream(), crypter.keyStream());
    again.setKey(5490, 4);
    EXPECT_NE(again.keyStream(), crypter.keyStream());
}

TEST(XorCrypter, RoundTripsAtEveryPositionIncludingTheWrap)
{
    const XorCrypter crypter(0x12345678, 61);
    // At 200 bytes the data is longer than the 61-byte key, so each call wraps several times.
    std::vector<std::uint8_t> original(200);
    std::iota(original.begin(), original.end(), 0);
    // Positions 59 to 61 lie around the first wrap; the last one makes the range run past 2^32
    // after 16 bytes.
    for (std::uint32_t position : { 0u, 1u, 59u, 60u, 61u, 1000u, 0xFFFFFFF0u }) {
        SCOPED_TRACE(position);
        std::vector<std::uint8_t> bytes = original;
        crypter.encrypt(bytes.data(), static_cast<std::uint32_t>(bytes.size()), position);
        EXPECT_NE(bytes, original);
        crypter.decrypt(bytes.data(), static_cast<std::uint32_t>(bytes.size()), position);
        EXPECT_EQ(bytes, original);
    }
    // Position L-1 uses the last key byte, then key byte 0.
    std::uint8_t two[2] = { 0, 0 };
    // XOR with zero leaves the key byte itself, so the output shows which key bytes were used.
    crypter.encrypt(two, 2, 60);
    EXPECT_EQ(two[0], crypter.keyStream()[60]);
    EXPECT_EQ(two[1], crypter.keyStream()[0]);
}

TEST(XorCrypter, EmptyKeyStreamChangesNothing)
{
    const XorCrypter crypter(99, 0);
    std::vector<std::uint8_t> bytes = { 1, 2, 3 };
    crypter.encrypt(bytes.data(), 3, 17);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t> { 1, 2, 3 }));
}

} // namespace
