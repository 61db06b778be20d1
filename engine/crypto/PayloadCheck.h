#pragma once

// Checks and deciphers a ".bin" payload in place. The file is the enciphered
// payload (P bytes, a multiple of 4) followed by a 48-byte trailer:
//
//   P +  0  16  cleared after a successful decryption
//   P + 16   4  plaintext length L, signed, big-endian
//   P + 20  12  not read
//   P + 32  16  MD5 of the P enciphered bytes followed by the salt
//
// The key is the file's name stem (fileStem of its path). Any thread may call
// it; each call keeps its own cipher state.

#include "engine/crypto/PayloadSettings.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zek::crypto {

inline constexpr std::size_t kPayloadTrailerBytes = 48;
inline constexpr std::int32_t kPayloadMalformed = -2; // too short, misaligned, or L larger than P
inline constexpr std::int32_t kPayloadDigestMismatch = -3; // the digest does not match (or cannot be made)

// On success the bytes become the L plaintext bytes and L is returned. Every
// failure leaves the bytes exactly as they were: -2 or -3 above, or a
// negative L stored in the trailer, which is returned as it stands.
std::int32_t verifyAndDecryptPayload(std::string_view key, std::vector<std::uint8_t>& bytes,
    const PayloadSettings& settings = PayloadSettings::defaults());

} // namespace zek::crypto
