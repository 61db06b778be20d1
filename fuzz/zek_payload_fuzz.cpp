// Checks ".bin" payloads from arbitrary bytes. The first byte picks a mode:
// raw input straight into the check, or a payload written by the encoder
// (so the digest matches and decryption runs) with a length field taken
// from the input. Every outcome must keep the check's promises.

#include "content/PayloadWriter.h"
#include "engine/crypto/PayloadCheck.h"
#include "engine/file/ByteOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    const std::uint8_t mode = data[0] % 3;
    const std::size_t keyLength = data[1] % 16;
    if (size < 2 + keyLength)
        return 0;
    const std::string key(reinterpret_cast<const char*>(data + 2), keyLength);
    std::vector<std::uint8_t> body(data + 2 + keyLength, data + size);

    if (mode == 0) {
        const std::vector<std::uint8_t> before = body;
        const std::int32_t result = zek::crypto::verifyAndDecryptPayload(key, body);
        if (result < 0 && body != before)
            std::abort(); // a failure must leave the bytes as read
        if (result >= 0 && body.size() != static_cast<std::size_t>(result))
            std::abort();
        return 0;
    }

    std::uint32_t stored = 0;
    if (mode == 2 && body.size() >= 4) {
        stored = zek::file::loadLittleEndian32(body.data());
        body.erase(body.begin(), body.begin() + 4);
    }
    auto file = content::encodePayload(key, body);
    if (!file)
        std::abort();
    const std::size_t payload = file->size() - zek::crypto::kPayloadTrailerBytes;
    if (mode == 2)
        zek::file::storeBigEndian32(file->data() + payload + 16, stored);
    const std::vector<std::uint8_t> before = *file;
    const std::int32_t result = zek::crypto::verifyAndDecryptPayload(key, *file);
    const auto length = static_cast<std::int32_t>(mode == 2 ? stored : body.size());
    if (length < 0 || static_cast<std::size_t>(length) > payload) {
        if (result != (length < 0 ? length : zek::crypto::kPayloadMalformed) || *file != before)
            std::abort();
    } else {
        // Deciphering must give the plaintext back, followed by zero padding.
        const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(length), body.size());
        if (result != length || file->size() != static_cast<std::size_t>(length)
            || !std::equal(body.begin(), body.begin() + kept, file->begin())
            || std::any_of(file->begin() + kept, file->end(), [](std::uint8_t b) { return b != 0; }))
            std::abort();
    }
    return 0;
}
