#pragma once

// Writes ".bin" payloads: the exact inverse of zek::crypto::verifyAndDecryptPayload.
// The plaintext is padded with zero bytes to a multiple of 4 (at least 4 bytes), enciphered
// under the key (the output file's name stem), and followed by the 48-byte
// trailer that carries the plaintext length and the salted digest.

#include "engine/crypto/PayloadSettings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace content {

// Empty when the plaintext is too long for the length field or the digest
// cannot be made.
std::optional<std::vector<std::uint8_t>> encodePayload(std::string_view key,
    std::span<const std::uint8_t> plaintext,
    const zek::crypto::PayloadSettings& settings = zek::crypto::PayloadSettings::defaults());

} // namespace content
