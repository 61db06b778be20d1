/*
 * Checks the block cipher against fixed answers, against its own inverse, and its buffer path
 * against its block path. A cipher is built on a table and keyed either by setKey, before block or
 * processBuffer calls, or by encrypt and decrypt, which take the key along with the buffer. Blocks
 * travel as two 32-bit words and buffers as bytes, both changed in place. The known answers use
 * the test table, so they hold whatever the default settings contain.
 */
#include "engine/crypto/BlockCipher.h"

#include "TestCipherTable.h"
#include "engine/crypto/PayloadSettings.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace zek::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the characters without a terminating zero, which would count as one more key byte and
// shift the wrapped key: "ab" must give two bytes, not three.
Bytes keyOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

TEST(BlockCipherTest, KnownAnswers)
{
    // Overlapping S-boxes and the final XOR of the round function both show in these values.
    Bytes counting(128);
    std::iota(counting.begin(), counting.end(), 0);
    struct Case {
        Bytes key;
        std::uint32_t left, right, wantLeft, wantRight;
    };
    const Case cases[] = {
        { keyOf("image_mask_1"), 0, 0, 0x0d934222, 0x22505616 },
        { keyOf("image_mask_1"), 0x01234567, 0x89abcdef, 0x512c986f, 0x8da09044 },
        { {}, 0, 0, 0x691668f4, 0x02ea4869 },
        { {}, 0x01234567, 0x89abcdef, 0x470c99bd, 0xc3e27681 },
        { counting, 0, 0, 0xaf2a1400, 0x82ab5c55 },
        { counting, 0x01234567, 0x89abcdef, 0x70b84efd, 0x58023f8b },
    };
    // One object is rekeyed for every case, so setKey has to replace all state from the key
    // before; anything left over would spoil the later answers.
    BlockCipher cipher(test::testCipherTable());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.size());
        cipher.setKey(c.key.data(), c.key.size());
        std::uint32_t left = c.left;
        std::uint32_t right = c.right;
        cipher.encryptBlock(left, right);
        EXPECT_EQ(left, c.wantLeft);
        EXPECT_EQ(right, c.wantRight);
        cipher.decryptBlock(left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST(BlockCipherTest, BuffersRoundTripAndTailBytesStayPlain)
{
    const Bytes key = keyOf("se_0001");
    // Runs from an empty buffer through lengths below one block up to five blocks and one byte
    // over.
    for (std::size_t length = 0; length <= 41; ++length) {
        SCOPED_TRACE(length);
        Bytes plain(length);
        // Since 37 is odd, these at most 41 values all differ modulo 256, so a misplaced byte
        // shows up; i = 7 gives 270, stored as 14.
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
        Bytes buffer = plain;
        BlockCipher(PayloadSettings::defaults().table).encrypt(key.data(), key.size(), buffer.data(), length);
        const std::size_t whole = length / 8 * 8;
        // The tail after the last whole block is never touched; every whole block changes.
        EXPECT_TRUE(std::equal(buffer.begin() + whole, buffer.end(), plain.begin() + whole));
        for (std::size_t at = 0; at < whole; at += 8)
            EXPECT_FALSE(std::equal(buffer.begin() + at, buffer.begin() + at + 8, plain.begin() + at));
        BlockCipher(PayloadSettings::defaults().table).decrypt(key.data(), key.size(), buffer.data(), length);
        EXPECT_EQ(buffer, plain);
    }
}

TEST(BlockCipherTest, ElectronicCodebookBlocksAreIndependentBigEndianWords)
{
    BlockCipher cipher(test::testCipherTable());
    const Bytes key = keyOf("image_mask_1");
    Bytes buffer
        = { 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef };
    cipher.encrypt(key.data(), key.size(), buffer.data(), buffer.size());
    // The second known answer, 0x512c986f and 0x8da09044, written high byte first. Both blocks
    // must give it, so neither the position nor the block before may enter the result.
    const Bytes expectedBlock = { 0x51, 0x2c, 0x98, 0x6f, 0x8d, 0xa0, 0x90, 0x44 };
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 8), expectedBlock);
    EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.end()), expectedBlock);
}

TEST(BlockCipherTest, KeyBytesWrapAndAnEmptyKeyActsAsZeros)
{
    auto encipher = [](const Bytes& key) {
        Bytes block = { 1, 2, 3, 4, 5, 6, 7, 8 };
        BlockCipher(test::testCipherTable()).encrypt(key.data(), key.size(), block.data(), block.size());
        return block;
    };
    EXPECT_EQ(encipher(keyOf("ab")), encipher(keyOf("abababab")));
    EXPECT_EQ(encipher({}), encipher(Bytes { 0 }));
    EXPECT_EQ(encipher({}), encipher(Bytes(72, 0)));
    EXPECT_NE(encipher(keyOf("ab")), encipher(keyOf("ba")));
    // Only the first 72 key bytes are ever read.
    Bytes longKey(200, 0x5a);
    Bytes cut(longKey.begin(), longKey.begin() + 72);
    // Both keys repeat one byte, so they would match even if more than 72 bytes were read.
    // Changing byte 150 is what makes the comparison tell.
    longKey[150] = 0;
    EXPECT_EQ(encipher(longKey), encipher(cut));
}

// Deciphering a buffer takes several blocks side by side; block by block
// through decryptBlock is the reference it must match, for every length,
// key and either table.
TEST(BlockCipherTest, BufferDecipheringMatchesBlockByBlock)
{
    std::mt19937 random(20261226);
    const BlockCipher::InitialTable* tables[]
        = { &test::testCipherTable(), &PayloadSettings::defaults().table };
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        Bytes key(random() % 80);
        for (auto& b : key)
            b = static_cast<std::uint8_t>(random());
        // The first 100 trials take each length from 0 to 99 once; later ones reach up to 8999
        // bytes, so blocks taken side by side meet many different remainders.
        Bytes buffer(trial < 100 ? static_cast<std::size_t>(trial) : random() % 9000);
        for (auto& b : buffer)
            b = static_cast<std::uint8_t>(random());
        BlockCipher cipher(*tables[trial % 2]);
        cipher.setKey(key.data(), key.size());
        Bytes reference = buffer;
        // Stops before a partial block, so the reference keeps its tail bytes as they were and the
        // final comparison covers the tail too.
        for (std::size_t at = 0; at + 8 <= reference.size(); at += 8) {
            auto word = [&](std::size_t i) {
                return std::uint32_t(reference[i]) << 24 | std::uint32_t(reference[i + 1]) << 16
                    | std::uint32_t(reference[i + 2]) << 8 | reference[i + 3];
            };
            std::uint32_t left = word(at);
            std::uint32_t right = word(at + 4);
            cipher.decryptBlock(left, right);
            for (int b = 0; b < 4; ++b) {
                reference[at + b] = static_cast<std::uint8_t>(left >> (24 - 8 * b));
                reference[at + 4 + b] = static_cast<std::uint8_t>(right >> (24 - 8 * b));
            }
        }
        // Relies on the key set by setKey above; the member pointer picks the direction.
        cipher.processBuffer(buffer.data(), buffer.size(), &BlockCipher::decryptBlock);
        ASSERT_EQ(buffer, reference);
    }
}

TEST(BlockCipherTest, TheTableIsTheCallersChoice)
{
    const Bytes key = keyOf("k");
    Bytes a = { 1, 2, 3, 4, 5, 6, 7, 8 };
    Bytes b = a;
    BlockCipher(test::testCipherTable()).encrypt(key.data(), key.size(), a.data(), a.size());
    BlockCipher(PayloadSettings::defaults().table).encrypt(key.data(), key.size(), b.data(), b.size());
    EXPECT_NE(a, b);
}

} // namespace
} // namespace zek::crypto
