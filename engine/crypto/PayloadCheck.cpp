#include "engine/crypto/PayloadCheck.h"

#include "engine/crypto/Md5.h"

#include <algorithm>
#include <cstring>

namespace zek::crypto {

namespace {

constexpr std::size_t kLengthOffset = 16;
constexpr std::size_t kDigestOffset = 32;
constexpr std::size_t kClearedBytes = 16;

} // namespace

std::int32_t verifyAndDecryptPayload(
    std::string_view key, std::vector<std::uint8_t>& bytes, const PayloadSettings& settings)
{
    const std::size_t total = bytes.size();
    if (total <= kPayloadTrailerBytes)
        return kPayloadMalformed;
    const std::size_t payload = total - kPayloadTrailerBytes;
    if (payload % 4 != 0)
        return kPayloadMalformed;
    std::uint8_t* trailer = bytes.data() + payload;

    Md5 md5;
    md5.update(bytes.data(), payload);
    md5.update(settings.salt.data(), settings.salt.size());
    const auto digest = md5.finish();
    if (!digest || std::memcmp(digest->data(), trailer + kDigestOffset, digest->size()) != 0)
        return kPayloadDigestMismatch;

    const std::uint8_t* field = trailer + kLengthOffset;
    const auto length = static_cast<std::int32_t>(std::uint32_t(field[0]) << 24
        | std::uint32_t(field[1]) << 16 | std::uint32_t(field[2]) << 8 | std::uint32_t(field[3]));
    // Both are failures, so they are answered before anything is deciphered.
    if (length < 0)
        return length;
    if (static_cast<std::size_t>(length) > payload)
        return kPayloadMalformed;

    BlockCipher cipher(settings.table);
    cipher.decrypt(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), bytes.data(), payload);
    std::fill_n(trailer, kClearedBytes, std::uint8_t { 0 });
    bytes.resize(static_cast<std::size_t>(length));
    return length;
}

} // namespace zek::crypto
