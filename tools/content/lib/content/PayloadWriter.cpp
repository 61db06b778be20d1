/*
 * Pads and enciphers the plaintext in one buffer, then fills in the trailer behind it. The digest
 * is taken last because it covers the enciphered bytes.
 */
#include "content/PayloadWriter.h"

#include "engine/crypto/Md5.h"
#include "engine/crypto/PayloadCheck.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace content {

std::optional<std::vector<std::uint8_t>> encodePayload(std::string_view key,
    std::span<const std::uint8_t> plaintext, const zek::crypto::PayloadSettings& settings)
{
    constexpr std::size_t kLimit = std::numeric_limits<std::int32_t>::max();
    // Leaves room for up to 3 padding bytes and the trailer, so the whole file still fits a signed
    // 32-bit size.
    if (plaintext.size() > kLimit - 3 - zek::crypto::kPayloadTrailerBytes)
        return std::nullopt;
    // A file of 48 bytes or fewer is refused by the reader, so even an empty
    // plaintext gets a 4-byte payload.
    const std::size_t payload = std::max<std::size_t>(4, (plaintext.size() + 3) / 4 * 4);
    std::vector<std::uint8_t> bytes(payload + zek::crypto::kPayloadTrailerBytes, 0);
    std::copy(plaintext.begin(), plaintext.end(), bytes.begin());

    zek::crypto::BlockCipher cipher(settings.table);
    cipher.encrypt(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), bytes.data(), payload);

    std::uint8_t* trailer = bytes.data() + payload;
    // Stores the unpadded length, high byte first, so padding can be cut off: 5 bytes give a
    // payload of 8, a file of 56 and length bytes 0, 0, 0, 5.
    const auto length = static_cast<std::uint32_t>(plaintext.size());
    trailer[16] = static_cast<std::uint8_t>(length >> 24);
    trailer[17] = static_cast<std::uint8_t>(length >> 16);
    trailer[18] = static_cast<std::uint8_t>(length >> 8);
    trailer[19] = static_cast<std::uint8_t>(length);

    zek::crypto::Md5 md5;
    md5.update(bytes.data(), payload);
    md5.update(settings.salt.data(), settings.salt.size());
    const auto digest = md5.finish();
    if (!digest)
        return std::nullopt;
    // The 16 digest bytes fill the trailer's end; bytes 0 to 15 and 20 to 31 stay zero.
    std::memcpy(trailer + 32, digest->data(), digest->size());
    return bytes;
}

} // namespace content
