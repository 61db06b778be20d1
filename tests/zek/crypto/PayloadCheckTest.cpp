#include "engine/crypto/PayloadCheck.h"

#include "TestCipherTable.h"
#include "content/PayloadWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace zek::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes encode(
    std::string_view key, const Bytes& plain, const PayloadSettings& settings = PayloadSettings::defaults())
{
    auto encoded = content::encodePayload(key, plain, settings);
    EXPECT_TRUE(encoded.has_value());
    return encoded.value_or(Bytes {});
}

Bytes fromHex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

void setStoredLength(Bytes& file, std::int32_t length)
{
    const std::size_t at = file.size() - kPayloadTrailerBytes + 16;
    const auto word = static_cast<std::uint32_t>(length);
    file[at] = static_cast<std::uint8_t>(word >> 24);
    file[at + 1] = static_cast<std::uint8_t>(word >> 16);
    file[at + 2] = static_cast<std::uint8_t>(word >> 8);
    file[at + 3] = static_cast<std::uint8_t>(word);
}

TEST(PayloadCheckTest, KnownAnswerFromAnIndependentWriter)
{
    // "Quorvane!!" under key "tile_01": 12 payload bytes (one block enciphered, the
    // last 4 plain: "!!" and two pad bytes), then the trailer with L = 10 and the digest.
    const PayloadSettings settings { test::testCipherTable(), "0123456789abcdef0123456789abcdef" };
    const Bytes expected = fromHex("eeda62383fa843b2"
                                   "21210000"
                                   "00000000000000000000000000000000"
                                   "0000000a"
                                   "000000000000000000000000"
                                   "879d69dd6081b20d1b6ca8ae9cf579b5");
    EXPECT_EQ(encode("tile_01", bytesOf("Quorvane!!"), settings), expected);
    Bytes file = expected;
    EXPECT_EQ(verifyAndDecryptPayload("tile_01", file, settings), 10);
    EXPECT_EQ(file, bytesOf("Quorvane!!"));
}

TEST(PayloadCheckTest, SizesThatCannotHoldAPayloadAreMalformed)
{
    // 48 bytes is a bare trailer; 49 to 51 and 53 leave a payload that is not a multiple of 4.
    for (std::size_t size : { 0, 1, 47, 48, 49, 50, 51, 53, 55 }) {
        SCOPED_TRACE(size);
        Bytes file(size, 0xAB);
        const Bytes before = file;
        EXPECT_EQ(verifyAndDecryptPayload("key", file), kPayloadMalformed);
        EXPECT_EQ(file, before);
    }
}

TEST(PayloadCheckTest, RoundTripsEveryShortLength)
{
    for (std::size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        Bytes plain(length);
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = static_cast<std::uint8_t>(255 - i);
        Bytes file = encode("image_mask_1", plain);
        EXPECT_EQ(file.size(), std::max<std::size_t>(4, (length + 3) / 4 * 4) + kPayloadTrailerBytes);
        EXPECT_EQ(verifyAndDecryptPayload("image_mask_1", file), static_cast<std::int32_t>(length));
        EXPECT_EQ(file, plain);
    }
}

TEST(PayloadCheckTest, AFourBytePayloadPassesThroughThePlainTail)
{
    Bytes file = encode("x", bytesOf("PNG!"));
    ASSERT_EQ(file.size(), 52u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), bytesOf("PNG!"));
    EXPECT_EQ(verifyAndDecryptPayload("x", file), 4);
    EXPECT_EQ(file, bytesOf("PNG!"));
}

TEST(PayloadCheckTest, DigestCoversPayloadAndDigestBytesOnly)
{
    const Bytes plain = bytesOf("a payload of some twenty-four bytes");
    const Bytes good = encode("stem", plain);
    const std::size_t payload = good.size() - kPayloadTrailerBytes;
    for (std::size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes file = good;
        file[i] ^= 0x01;
        const std::size_t inTrailer = i - payload;
        if (i < payload || inTrailer >= 32) {
            EXPECT_EQ(verifyAndDecryptPayload("stem", file), kPayloadDigestMismatch);
            Bytes expected = good;
            expected[i] ^= 0x01;
            EXPECT_EQ(file, expected); // untouched
        } else if (inTrailer < 16 || inTrailer >= 20) {
            // Not covered by the check, and not read.
            EXPECT_EQ(verifyAndDecryptPayload("stem", file), static_cast<std::int32_t>(plain.size()));
            EXPECT_EQ(file, plain);
        }
    }
}

TEST(PayloadCheckTest, StoredLengthCutsPaddingAndIsBoundedByThePayload)
{
    const Bytes plain = bytesOf("0123456789abcdef"); // 16 bytes: two whole blocks
    struct Case {
        std::int32_t stored;
        std::int32_t result;
    };
    const Case cases[] = {
        { 16, 16 }, // the whole payload
        { 5, 5 }, // cut
        { 0, 0 }, // empty
        { 17, kPayloadMalformed }, // would grow the buffer past the payload
        { 0x7FFFFFFF, kPayloadMalformed },
        { -1, -1 }, // negative lengths come back as they are
        { -2, -2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Bytes file = encode("stem", plain);
        setStoredLength(file, c.stored); // the length field is not covered by the digest
        const Bytes before = file;
        EXPECT_EQ(verifyAndDecryptPayload("stem", file), c.result);
        if (c.result >= 0)
            EXPECT_EQ(file, Bytes(plain.begin(), plain.begin() + c.result));
        else
            EXPECT_EQ(file, before); // a failure leaves the bytes as they were read
    }
}

TEST(PayloadCheckTest, TheKeyIsTheNameStem)
{
    const Bytes plain = bytesOf("same content, two names");
    Bytes a = encode("first", plain);
    Bytes b = encode("second", plain);
    EXPECT_NE(a, b);
    // Under another name the digest still matches, but the bytes do not decipher.
    Bytes renamed = a;
    EXPECT_EQ(verifyAndDecryptPayload("renamed", renamed), static_cast<std::int32_t>(plain.size()));
    EXPECT_NE(renamed, plain);
}

// Large payloads are deciphered in slices on several threads: every slice
// border, the last short slice and the plain tail come back as written.
TEST(PayloadCheckTest, LargePayloadsDecipherWhole)
{
    std::uint32_t x = 7;
    for (const std::size_t size :
        { (std::size_t(5) << 20) + 12, (std::size_t(3) << 20) + 4, std::size_t(1) << 20 }) {
        SCOPED_TRACE(size);
        Bytes plain(size);
        for (auto& b : plain) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        Bytes file = encode("image_mask_1", plain);
        ASSERT_EQ(verifyAndDecryptPayload("image_mask_1", file), static_cast<std::int32_t>(size));
        EXPECT_TRUE(file == plain);
    }
}

TEST(PayloadCheckTest, SettingsMustMatchTheWriter)
{
    const Bytes plain = bytesOf("settings are overridable");
    PayloadSettings otherSalt = PayloadSettings::defaults();
    otherSalt.salt = "ffffffffffffffffffffffffffffffff";
    Bytes file = encode("stem", plain, otherSalt);
    const Bytes before = file;
    EXPECT_EQ(verifyAndDecryptPayload("stem", file), kPayloadDigestMismatch);
    EXPECT_EQ(file, before);
    EXPECT_EQ(verifyAndDecryptPayload("stem", file, otherSalt), static_cast<std::int32_t>(plain.size()));
    EXPECT_EQ(file, plain);

    EXPECT_EQ(PayloadSettings::defaults().salt.size(), 32u);
}

} // namespace
} // namespace zek::crypto
