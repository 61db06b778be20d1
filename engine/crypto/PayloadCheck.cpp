/*
 * Checks a payload's digest and stored length first and then deciphers it in the same buffer, so a
 * refused payload keeps its bytes. The digest covers the enciphered bytes, which is why it has to
 * be computed before the cipher overwrites them. Deciphering may run on several threads over
 * separate slices, and all of them are joined before the trailer is cleared and the buffer shrunk.
 */
#include "engine/crypto/PayloadCheck.h"

#include "engine/crypto/Md5.h"
#include "engine/util/ThreadName.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace zek::crypto {

namespace {

constexpr std::size_t kLengthOffset = 16;
constexpr std::size_t kDigestOffset = 32;
constexpr std::size_t kClearedBytes = 16;
// Deciphering is split across threads in slices of at least this many bytes.
constexpr std::size_t kSliceBytes = std::size_t(1) << 20;
constexpr unsigned kMaxDecipherThreads = 8;

// Blocks are independent (electronic codebook), so slices on 8-byte bounds
// decipher side by side with one shared key schedule; a thread that cannot
// start leaves its slice to the calling thread.
void decipherInSlices(const BlockCipher& cipher, std::uint8_t* bytes, std::size_t length)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The + 1 avoids a zero count for short data, so anything below 1 MiB stays on the calling
    // thread. On 4 cores, 2,500,004 bytes give min(4, 2 + 1) = 3 slices.
    const std::size_t slices
        = std::min<std::size_t>({ std::min(cores, kMaxDecipherThreads), length / kSliceBytes + 1 });
    // Rounded down to whole blocks so that no block is shared by two threads: 2,500,004 / 3 =
    // 833,334 becomes 833,328.
    std::size_t slice = (length / slices) & ~(BlockCipher::kBlockBytes - 1);
    std::vector<std::thread> helpers;
    std::size_t at = 0;
    for (std::size_t i = 1; i < slices; ++i, at += slice) {
        std::uint8_t* from = bytes + at;
        try {
            helpers.emplace_back([&cipher, from, slice] {
                util::nameCurrentThread("zek_decipher");
                cipher.processBuffer(from, slice, &BlockCipher::decryptBlock);
            });
        } catch (const std::system_error&) {
            cipher.processBuffer(from, slice, &BlockCipher::decryptBlock);
        }
    }
    // The calling thread takes the last slice together with what the rounding left over, 833,348
    // bytes in the example above.
    cipher.processBuffer(bytes + at, length - at, &BlockCipher::decryptBlock);
    for (std::thread& helper : helpers)
        helper.join();
}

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
    // The results of update need no check here, because a failed step makes finish answer empty.
    md5.update(bytes.data(), payload);
    md5.update(settings.salt.data(), settings.salt.size());
    const auto digest = md5.finish();
    if (!digest || std::memcmp(digest->data(), trailer + kDigestOffset, digest->size()) != 0)
        return kPayloadDigestMismatch;

    const std::uint8_t* field = trailer + kLengthOffset;
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more cannot
    // overflow a signed int. Bytes 00 00 01 2C give 300, and FF FF FF FB give -5.
    const auto length = static_cast<std::int32_t>(std::uint32_t(field[0]) << 24
        | std::uint32_t(field[1]) << 16 | std::uint32_t(field[2]) << 8 | std::uint32_t(field[3]));
    // Both are failures, so they are answered before anything is deciphered.
    if (length < 0)
        return length;
    if (static_cast<std::size_t>(length) > payload)
        return kPayloadMalformed;

    BlockCipher cipher(settings.table);
    cipher.setKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    decipherInSlices(cipher, bytes.data(), payload);
    std::fill_n(trailer, kClearedBytes, std::uint8_t { 0 });
    // The length is at most the payload size here, so this only shrinks the buffer, cutting off
    // the trailer and any bytes past the plaintext.
    bytes.resize(static_cast<std::size_t>(length));
    return length;
}

} // namespace zek::crypto
