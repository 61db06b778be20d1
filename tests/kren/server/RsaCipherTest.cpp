// RSA encryption of the login fields, decrypted with a private key made in
// the test, and the key texts that must be refused.

#include "kren/server/RsaCipher.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kren::server::RsaCipher;

// Owns the private key and frees it with OpenSSL's own function; publicPem is the matching text
// that a cipher loads.
struct KeyPair {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key { nullptr, &EVP_PKEY_free };
    std::string publicPem;
};

std::string publicPemOf(EVP_PKEY* key)
{
    // The data pointer refers to memory owned by the BIO, so the text is copied into the string
    // before the BIO is freed.
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, key);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(out);
    return pem;
}

const KeyPair& rsa2048()
{
    // Generating a 2048-bit key is slow, so one pair is made on first use and shared by the tests,
    // which only read it.
    static const KeyPair pair = [] {
        KeyPair made;
        made.key.reset(EVP_RSA_gen(2048));
        made.publicPem = publicPemOf(made.key.get());
        return made;
    }();
    return pair;
}

// Decrypts each 256-byte block with the private key.
std::string decryptBlocks(EVP_PKEY* key, const std::vector<std::uint8_t>& sealed)
{
    std::string out;
    const std::size_t k = static_cast<std::size_t>(EVP_PKEY_get_size(key));
    for (std::size_t at = 0; at + k <= sealed.size(); at += k) {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_decrypt_init(context);
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
        std::vector<std::uint8_t> plain(k);
        // Goes in as the buffer's capacity and comes back as the length of the recovered text,
        // which is usually shorter than the block.
        std::size_t size = plain.size();
        const bool ok = EVP_PKEY_decrypt(context, plain.data(), &size, sealed.data() + at, k) == 1;
        // Freed before the result is looked at, so the failure return releases it too.
        EVP_PKEY_CTX_free(context);
        if (!ok)
            return "<decrypt failed>";
        out.append(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
    }
    return out;
}

TEST(RsaCipher, BlocksDecryptWithThePrivateKey)
{
    RsaCipher cipher;
    ASSERT_TRUE(cipher.loadPublicKey(rsa2048().publicPem));
    EXPECT_EQ(cipher.keySize(), 256);
    // PKCS #1 padding takes at least 11 bytes of a 256-byte block, leaving 245 for text. So 245
    // characters fill one block, 246 need two, 490 still fit two and 491 need three.
    const struct {
        std::size_t length;
        std::size_t sealed;
    } cases[] = { { 1, 256 }, { 16, 256 }, { 245, 256 }, { 246, 512 }, { 490, 512 }, { 491, 768 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // The repeating alphabet does not line up with the blocks: the second starts at 245 % 26 =
        // 11, the letter l, so swapped or lost blocks would show.
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        const std::vector<std::uint8_t> sealed = cipher.encrypt(text);
        ASSERT_EQ(sealed.size(), c.sealed);
        EXPECT_EQ(decryptBlocks(rsa2048().key.get(), sealed), text);
    }
    EXPECT_TRUE(cipher.encrypt(std::string()).empty());
}

TEST(RsaCipher, RefusesTextsThatAreNoRsaPublicKey)
{
    // A well-formed public key of another algorithm, which has to be refused for its type and not
    // for its syntax.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ec(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    const std::string cases[] = {
        "",
        "not a key",
        "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
        publicPemOf(ec.get()),
    };
    for (const std::string& pem : cases) {
        // A new cipher for each text, so encrypt runs with no key loaded and has to answer with an
        // empty result.
        RsaCipher cipher;
        EXPECT_FALSE(cipher.loadPublicKey(pem)) << pem;
        EXPECT_TRUE(cipher.encrypt("17").empty());
    }
    // A refused text after a good one leaves the good key in place.
    RsaCipher cipher;
    ASSERT_TRUE(cipher.loadPublicKey(rsa2048().publicPem));
    EXPECT_FALSE(cipher.loadPublicKey("garbage"));
    EXPECT_EQ(decryptBlocks(rsa2048().key.get(), cipher.encrypt("17")), "17");
}

} // namespace
