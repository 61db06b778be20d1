#pragma once

// AES-256-CBC over whole messages with PKCS#7 padding. Key and IV come from
// a pass phrase and an 8-byte salt through EVP_BytesToKey (SHA-256, 2048
// rounds), so both ends of the game-server connection derive the same pair.
// Every message starts from the same IV: equal messages give equal
// ciphertext, which the server's framing expects.
//
// Failures are results: false from `deriveAesKey`, an empty vector from
// `encrypt` and `decrypt`; each failing OpenSSL step writes its errors to
// standard error (see OpenSslError). Never throws.
//
// Threads: one thread at a time (the connection's socket thread).

#include "kren/server/OpenSslError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kren::server {

class AesCipher {
public:
    using Salt = std::array<std::uint8_t, 8>;
    static constexpr int kBlockSize = 16;

    AesCipher(const std::string& passphrase, const Salt& salt);
    ~AesCipher();
    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    bool deriveAesKey(const std::string& passphrase);
    bool hasKey() const { return m_blockSize != 0; }

    std::vector<std::uint8_t> encrypt(const std::uint8_t* bytes, std::size_t n);
    std::vector<std::uint8_t> decrypt(const std::uint8_t* bytes, std::size_t n);
    // The same, appending to `out` (which keeps its old bytes, also on failure)
    // so that a caller can reuse its buffers; false on failure.
    bool encryptAppend(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& out);
    bool decryptAppend(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& out);

    void logError(const std::string& step) { m_error.report(step); }
    const OpenSslError& lastError() const { return m_error; }

private:
    struct Contexts;

    std::unique_ptr<Contexts> m_contexts;
    Salt m_salt;
    std::string m_passphrase;
    std::array<std::uint8_t, 16> m_iv {};
    std::array<std::uint8_t, 64> m_key {}; // 32 bytes used
    int m_derivedLength = 0;
    int m_blockSize = 0; // 16 once a key is derived
    OpenSslError m_error { "AES" };
};

} // namespace kren::server
