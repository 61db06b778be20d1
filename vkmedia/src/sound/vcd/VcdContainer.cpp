/*
 * Prepares a VCD resource in place. convertHeader rewrites the big-endian header in host order,
 * readHeader checks and reads the converted form, and descramblePayload decrypts the bytes behind
 * it with a key derived from a seed entry. The first byte carries the state: it is 0 once the
 * header is converted, and readHeader refuses anything else, so conversion has to come first.
 * Converting or descrambling a second time changes nothing.
 */
#include "sound/vcd/VcdContainer.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace vk::sound::vcd {

namespace {

// The fixed part has the version at offset 4, the entry count at 6 and the header size at 8. An
// entry is a 32-bit kind followed by 12 bytes.
constexpr int kFixedHeader = 12;
constexpr int kEntrySize = 16;

std::uint16_t loadBe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t loadBe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

template<typename T> T loadHost(const std::uint8_t* p)
{
    T v;
    // Copied bytewise, since the resource may start at an address not aligned for T.
    std::memcpy(&v, p, sizeof v);
    return v;
}
template<typename T> void storeHost(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Entries and payload offset must lie inside the resource, the entries in
// front of the payload.
bool fits(int count, std::uint32_t headerSize, int size)
{
    // Two entries end at 12 + 2 * 16 = 44, so the header size must lie between 44 and size; when
    // it equals size, the payload is empty.
    const std::int64_t entriesEnd = kFixedHeader + static_cast<std::int64_t>(count) * kEntrySize;
    return entriesEnd <= size && headerSize >= entriesEnd && headerSize <= static_cast<std::uint32_t>(size);
}

} // namespace

bool isHeaded(const std::uint8_t* data, int size)
{
    if (!data || size < 1)
        return false;
    return data[0] == 0 || (size >= 3 && std::memcmp(data, "VCD", 3) == 0);
}

int convertHeader(std::uint8_t* data, int size)
{
    if (!data || size < kFixedHeader)
        return -1;
    // Already converted: swapping again would garble the fields, so the header is only checked.
    if (data[0] == 0) {
        VcdHeader header;
        return readHeader(data, size, header) ? 0 : -1;
    }
    const std::uint16_t version = loadBe16(data + 4);
    const std::uint16_t count = loadBe16(data + 6);
    // Version 1 keeps the header size in 2 bytes, other versions in 4. It is stored back as 32
    // bits either way, so readHeader needs no case for the version.
    const std::uint32_t headerSize = version == 1 ? loadBe16(data + 8) : loadBe32(data + 8);
    // Checked before the first store, so a refused resource stays unchanged.
    if (!fits(count, headerSize, size))
        return -1;

    storeHost<std::uint16_t>(data + 4, version);
    storeHost<std::uint16_t>(data + 6, count);
    storeHost<std::uint32_t>(data + 8, headerSize);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* entry = data + kFixedHeader + i * kEntrySize;
        const std::uint32_t kind = loadBe32(entry);
        storeHost<std::uint32_t>(entry, kind);
        // Loop entries hold three numbers to swap. The bytes of other kinds stay as they are; a
        // seed is hashed in exactly this byte order.
        if (kind == kEntryKindLoop)
            for (int v = 1; v <= 3; ++v)
                storeHost<std::uint32_t>(entry + 4 * v, loadBe32(entry + 4 * v));
    }
    data[0] = 0;
    return 0;
}

bool readHeader(const std::uint8_t* data, int size, VcdHeader& out)
{
    out = VcdHeader {};
    if (!data || size < kFixedHeader || data[0] != 0)
        return false;
    const int count = loadHost<std::uint16_t>(data + 6);
    const std::uint32_t headerSize = loadHost<std::uint32_t>(data + 8);
    if (!fits(count, headerSize, size))
        return false;
    out.version = loadHost<std::uint16_t>(data + 4);
    out.entryCount = count;
    out.headerSize = static_cast<int>(headerSize);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + kFixedHeader + i * kEntrySize;
        if (loadHost<std::uint32_t>(entry) == kEntryKindLoop) {
            out.hasLoop = true;
            out.loopEnd = static_cast<std::int32_t>(loadHost<std::uint32_t>(entry + 4));
            out.loopStart = static_cast<std::int32_t>(loadHost<std::uint32_t>(entry + 8));
            // The first loop entry counts; later ones are ignored.
            break;
        }
    }
    return true;
}

bool deriveKey(const std::uint8_t (&seed)[12], const VcdSettings& settings, std::uint8_t (&key)[16])
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned length = 0;
    // The key is the MD5 digest of the seed followed by the constant, which fills the 16 bytes
    // exactly. A failing step, or a context that could not be made, answers false.
    return context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1
        && EVP_DigestUpdate(context.get(), seed, sizeof seed) == 1
        && EVP_DigestUpdate(context.get(), settings.constant.data(), settings.constant.size()) == 1
        && EVP_DigestFinal_ex(context.get(), key, &length) == 1 && length == sizeof key;
}

int descramblePayload(std::uint8_t* data, int size, const VcdSettings& settings)
{
    VcdHeader header;
    if (!readHeader(data, size, header))
        return -1;
    std::uint8_t* seedBytes = nullptr;
    for (int i = 0; i < header.entryCount && !seedBytes; ++i) {
        std::uint8_t* entry = data + kFixedHeader + i * kEntrySize;
        if (loadHost<std::uint32_t>(entry) == kEntryKindSeed)
            seedBytes = entry + 4;
    }
    // Without a seed entry the payload is left as it is, which counts as success.
    if (!seedBytes)
        return 0;
    std::uint8_t seed[12];
    std::memcpy(seed, seedBytes, sizeof seed);
    static constexpr std::uint8_t kZero[12] = {};
    if (std::memcmp(seed, kZero, sizeof seed) == 0)
        return 0;

    std::uint8_t key[16];
    // Fails before the payload is touched, so the resource is still scrambled and keeps its seed.
    if (!deriveKey(seed, settings, key))
        return -2;
    zek::crypto::BlockCipher cipher(settings.table);
    cipher.setKey(key, sizeof key);
    // readHeader has checked that headerSize does not exceed size, so the length cannot be
    // negative.
    cipher.processBuffer(data + header.headerSize, static_cast<std::size_t>(size - header.headerSize),
        &zek::crypto::BlockCipher::decryptBlock);
    // Clearing the seed marks the payload as decrypted: a second call stops at the zero check
    // above instead of decrypting plain data.
    std::memset(seedBytes, 0, sizeof seed);
    return 0;
}

} // namespace vk::sound::vcd
