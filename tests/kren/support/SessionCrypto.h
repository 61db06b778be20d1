#pragma once

// The session cipher written out independently of the game's helpers, for
// tests that check them: the key derivation as its definition states it
// (SHA-256 applied 2048 times over pass phrase and salt, twice chained),
// AES-256-CBC through plain EVP calls, and the frame layout.

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

struct SessionKey {
    std::array<std::uint8_t, 32> key {};
    std::array<std::uint8_t, 16> iv {};
};

inline std::vector<std::uint8_t> sha256Rounds(std::vector<std::uint8_t> data, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        std::vector<std::uint8_t> digest(32);
        unsigned size = 0;
        EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr);
        data = digest;
    }
    return data;
}

inline SessionKey deriveSessionKey(const std::string& passphrase, const std::array<std::uint8_t, 8>& salt)
{
    std::vector<std::uint8_t> input(passphrase.begin(), passphrase.end());
    input.insert(input.end(), salt.begin(), salt.end());
    const std::vector<std::uint8_t> first = sha256Rounds(input, 2048);
    std::vector<std::uint8_t> chained = first;
    chained.insert(chained.end(), input.begin(), input.end());
    const std::vector<std::uint8_t> second = sha256Rounds(chained, 2048);
    SessionKey out;
    std::copy_n(first.begin(), 32, out.key.begin());
    std::copy_n(second.begin(), 16, out.iv.begin());
    return out;
}

// Encrypts or decrypts one message; `padding` false leaves PKCS#7 off (to build bad frames).
inline std::vector<std::uint8_t> aesCbc(
    const SessionKey& key, const std::vector<std::uint8_t>& in, bool encrypt, bool padding = true)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::vector<std::uint8_t> out(in.size() + 32);
    int n = 0;
    int last = 0;
    bool ok = EVP_CipherInit_ex(
                  context, EVP_aes_256_cbc(), nullptr, key.key.data(), key.iv.data(), encrypt ? 1 : 0)
        == 1;
    ok = ok && EVP_CIPHER_CTX_set_padding(context, padding ? 1 : 0) == 1;
    ok = ok && EVP_CipherUpdate(context, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1;
    ok = ok && EVP_CipherFinal_ex(context, out.data() + n, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return {};
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// 4-byte little-endian length, then the body.
inline std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& body, std::uint32_t length)
{
    std::vector<std::uint8_t> out { static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
        static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24) };
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& body)
{
    return frame(body, static_cast<std::uint32_t>(body.size()));
}

} // namespace qvtest
