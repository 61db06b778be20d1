// AES-256-CBC of the session against a key derivation computed here from its
// definition, and the message sizes and failures the framing relies on.

#include "kren/server/AesCipher.h"

#include "../support/SessionCrypto.h"

#include <gtest/gtest.h>

namespace {

using kren::server::AesCipher;
using qvtest::bytesOf;

// Given both to the cipher and to the separate derivation in the tests; the two ciphertexts can
// agree only if both use the same salt.
const AesCipher::Salt kSalt = { 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef };

// Checks both directions against the helper: the cipher's output equals the helper's encryption,
// and the helper can decrypt it back to the message.
TEST(AesCipher, EncryptsUnderTheIndependentlyDerivedKey)
{
    for (const std::string passphrase : { "Kq7!v_2[Zr9~m#Lp", "" }) {
        SCOPED_TRACE(passphrase);
        AesCipher cipher(passphrase, kSalt);
        ASSERT_TRUE(cipher.hasKey());
        const qvtest::SessionKey key = qvtest::deriveSessionKey(passphrase, kSalt);
        const std::vector<std::uint8_t> message = bytesOf("0 _ex_ beginsession");
        const std::vector<std::uint8_t> sealed = cipher.encrypt(message.data(), message.size());
        EXPECT_EQ(sealed, qvtest::aesCbc(key, message, true));
        EXPECT_EQ(qvtest::aesCbc(key, sealed, false), message);
    }
}

// Padding adds between 1 and 16 bytes, so the output size is (in / 16 + 1) * 16. An input of 16
// therefore grows to 32, and 1000 gives 63 blocks, or 1008 bytes.
TEST(AesCipher, SizesAreTheNextBlockAboveTheInput)
{
    AesCipher cipher("pass", kSalt);
    const struct {
        std::size_t in;
        std::size_t out;
    } cases[] = { { 0, 16 }, { 1, 16 }, { 15, 16 }, { 16, 32 }, { 17, 32 }, { 1000, 1008 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::vector<std::uint8_t> message(c.in, 0x5a);
        const std::vector<std::uint8_t> sealed = cipher.encrypt(message.data(), message.size());
        ASSERT_EQ(sealed.size(), c.out);
        EXPECT_EQ(cipher.decrypt(sealed.data(), sealed.size()), message);
    }
}

TEST(AesCipher, SameMessageSameCiphertextAndDerivationIsRepeatable)
{
    AesCipher first("repeat", kSalt);
    AesCipher second("repeat", kSalt);
    const std::vector<std::uint8_t> message = bytesOf("0 ack");
    const auto a = first.encrypt(message.data(), message.size());
    // No chaining state is carried from one message to the next: the same object encrypts the same
    // bytes to the same result again.
    EXPECT_EQ(a, first.encrypt(message.data(), message.size()));
    EXPECT_EQ(a, second.encrypt(message.data(), message.size()));

    AesCipher other("other", kSalt);
    EXPECT_NE(a, other.encrypt(message.data(), message.size()));
    // Replaces the key in place while the salt from the constructor stays, so the output now
    // matches that of a cipher built with this passphrase.
    ASSERT_TRUE(other.deriveAesKey("repeat"));
    EXPECT_EQ(a, other.encrypt(message.data(), message.size()));
}

TEST(AesCipher, ShortOrBadlyPaddedCiphertextGivesNothing)
{
    AesCipher cipher("pad", kSalt);
    const qvtest::SessionKey key = qvtest::deriveSessionKey("pad", kSalt);
    // One byte short of a block, which cannot be a complete ciphertext.
    std::vector<std::uint8_t> block(15, 1);
    EXPECT_TRUE(cipher.decrypt(block.data(), block.size()).empty());
    // Two blocks whose last one decrypts to a final byte of 0x00: no valid padding.
    const std::vector<std::uint8_t> plain(32, 0);
    // The last argument turns padding off, so 32 bytes stay 32 and the final plaintext byte
    // remains 0, while a valid padding byte lies between 1 and 16.
    const std::vector<std::uint8_t> unpadded = qvtest::aesCbc(key, plain, true, false);
    ASSERT_EQ(unpadded.size(), 32u);
    EXPECT_TRUE(cipher.decrypt(unpadded.data(), unpadded.size()).empty());
    // The recorded step shows that the failure came from the padding check at the end, not from an
    // earlier call.
    EXPECT_EQ(cipher.lastError().step(), "EVP_DecryptFinal_ex");
    // A good message still decrypts afterwards: nothing was left behind.
    const auto sealed = cipher.encrypt(plain.data(), 5);
    EXPECT_EQ(cipher.decrypt(sealed.data(), sealed.size()), std::vector<std::uint8_t>(5, 0));
}

} // namespace
