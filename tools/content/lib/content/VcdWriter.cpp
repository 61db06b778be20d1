/*
 * Assembles a sound container in memory. Entries are gathered first because their number decides
 * the header size, which is checked and stored before the entries themselves. Padding and payload
 * follow, and the payload is then enciphered in place when the seed calls for it.
 */
#include "content/VcdWriter.h"

#include "engine/crypto/Md5.h"

#include <algorithm>

namespace content {

namespace {

void putBe16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    putBe16(out, v >> 16);
    putBe16(out, v & 0xffff);
}

} // namespace

std::optional<std::vector<std::uint8_t>> writeVcd(
    std::span<const std::uint8_t> payload, const VcdLayout& layout, const VcdKeyTables& keys)
{
    std::vector<VcdEntry> entries;
    if (layout.loopEnd) {
        VcdEntry loop { 1, {} };
        const std::uint32_t words[3] = { *layout.loopEnd, layout.loopStart, layout.loopThird };
        // Stores each word high byte first: a loopEnd of 0x00012345 becomes 00 01 23 45 in
        // data[0..3].
        for (int w = 0; w < 3; ++w)
            for (int b = 0; b < 4; ++b)
                loop.data[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * b));
        entries.push_back(loop);
    }
    if (layout.seed)
        entries.push_back(VcdEntry { 2, *layout.seed });
    entries.insert(entries.end(), layout.extraEntries.begin(), layout.extraEntries.end());
    if (entries.size() > 0xffff)
        return std::nullopt;
    // 12 fixed bytes, then 16 per entry (4 of kind, 12 of data): a loop, a seed and 4 bytes of
    // padding give 12 + 32 + 4 = 48.
    const std::uint64_t headerSize = 12 + 16 * entries.size() + layout.padding;
    if (headerSize > (layout.version == 1 ? 0xffffu : 0xffffffffu))
        return std::nullopt;

    std::vector<std::uint8_t> out = { 'V', 'C', 'D', 0 };
    putBe16(out, layout.version);
    putBe16(out, static_cast<std::uint32_t>(entries.size()));
    // Both branches write four bytes, so the entries start at offset 12 in either version.
    if (layout.version == 1) {
        putBe16(out, static_cast<std::uint32_t>(headerSize));
        putBe16(out, 0);
    } else {
        putBe32(out, static_cast<std::uint32_t>(headerSize));
    }
    for (const VcdEntry& entry : entries) {
        putBe32(out, entry.kind);
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    // Zero-fills the padding, so the payload starts exactly at headerSize, the offset the cipher
    // call uses.
    out.resize(headerSize, 0);
    out.insert(out.end(), payload.begin(), payload.end());

    const bool scrambled = layout.seed
        && std::any_of(layout.seed->begin(), layout.seed->end(), [](std::uint8_t b) { return b != 0; });
    if (!scrambled)
        return out;
    zek::crypto::Md5 md5;
    md5.update(layout.seed->data(), layout.seed->size());
    md5.update(keys.constant.data(), keys.constant.size());
    const auto key = md5.finish();
    if (!key)
        return std::nullopt;
    zek::crypto::BlockCipher cipher(keys.table);
    // The header stays in plain form, leaving the seed entry readable.
    cipher.encrypt(key->data(), key->size(), out.data() + headerSize, out.size() - headerSize);
    return out;
}

} // namespace content
