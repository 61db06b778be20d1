#pragma once

// RFC 1321 MD5 digests through OpenSSL's EVP interface, fed in pieces.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct evp_md_ctx_st;

namespace zek::crypto {

class Md5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    // False once any step has failed (or the digest is not available).
    bool update(const void* data, std::size_t length);
    // The digest of everything fed so far; empty when a step failed. The
    // object is spent afterwards.
    std::optional<Digest> finish();

private:
    evp_md_ctx_st* m_context = nullptr; // owned; null when set-up failed
    bool m_ok = false;
};

} // namespace zek::crypto
