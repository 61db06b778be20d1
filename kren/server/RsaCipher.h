#pragma once

// RSA public-key encryption with PKCS#1 v1.5 padding of short texts, under a
// PEM SubjectPublicKeyInfo key: the input is cut into chunks of k - 11 bytes
// (k = the key's size in bytes) and each chunk becomes one k-byte block. Made
// for one login, used for its two fields, then dropped.
//
// Failures are results: false from `loadPublicKey` (also for a key that is
// not RSA), an empty vector from `encrypt`; OpenSSL's errors go to standard
// error (see OpenSslError). Never throws.

#include "kren/server/OpenSslError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kren::server {

class RsaCipher {
public:
    RsaCipher();
    ~RsaCipher();
    RsaCipher(const RsaCipher&) = delete;
    RsaCipher& operator=(const RsaCipher&) = delete;

    bool loadPublicKey(std::string_view pem);
    bool hasKey() const { return m_keySize > 0; }
    // k: bytes per block; 0 without a key.
    int keySize() const { return m_keySize; }

    std::vector<std::uint8_t> encrypt(std::string_view text);
    std::vector<std::uint8_t> encrypt(const std::uint8_t* bytes, std::size_t n);

    void logError(const std::string& step) { m_error.report(step); }
    const OpenSslError& lastError() const { return m_error; }

private:
    struct State;

    std::unique_ptr<State> m_state;
    int m_keySize = 0;
    OpenSslError m_error { "RSA" };
};

} // namespace kren::server
