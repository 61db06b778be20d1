#include "kren/server/SessionPassphrase.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>

namespace kren::server {

static_assert(kPassphraseAlphabet.size() == 92);

std::string makeSessionPassphrase()
{
    // Bytes at or above the largest multiple of 92 below 256 are rejected, so
    // every character is equally likely.
    constexpr unsigned kLimit = 256 - 256 % kPassphraseAlphabet.size();
    std::string phrase;
    std::array<std::uint8_t, 32> bytes {};
    while (phrase.size() < kPassphraseLength) {
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            OPENSSL_cleanse(phrase.data(), phrase.size());
            return {};
        }
        for (std::uint8_t byte : bytes) {
            if (byte < kLimit && phrase.size() < kPassphraseLength)
                phrase += kPassphraseAlphabet[byte % kPassphraseAlphabet.size()];
        }
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return phrase;
}

} // namespace kren::server
