// Feeds arbitrary bytes to the archive walker, the table look-ups and a
// loader that nests, reads chunk payloads of fixed sizes and reads locators,
// the way the engine's real loaders do.

#include "engine/binary/Archive.h"
#include "engine/binary/BinaryLoader.h"
#include "engine/math/ScaleLocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t kNestedTag = 0x0abaea4e;

class FuzzLoader : public zek::binary::BinaryLoader<int> {
public:
    bool loadEntry(std::uint32_t tag, std::uint32_t key, zek::file::Stream& stream, int depth) override
    {
        if (tag == kNestedTag) {
            auto* window = dynamic_cast<zek::binary::BinaryReader*>(&stream);
            return window != nullptr && load(*window, depth + 1);
        }
        return BinaryLoader<int>::loadEntry(tag, key, stream, depth);
    }

    bool loadChunk(std::uint32_t id, zek::file::Stream& stream, int depth) override
    {
        std::uint8_t payload[64];
        switch (id & 3) {
        case 1: {
            zek::math::ScaleLocator locator;
            return locator.load(stream);
        }
        case 2:
            return stream.read(payload, (id >> 2) % sizeof payload) == (id >> 2) % sizeof payload;
        case 3:
            return stream.read(payload, 4) == 4;
        default:
            return BinaryLoader<int>::loadChunk(id, stream, depth);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    // A copy of exactly the input size, so any read past the end is caught.
    auto* copy = new std::uint8_t[size == 0 ? 1 : size];
    if (size > 0)
        std::memcpy(copy, data, size);
    const auto length = static_cast<std::uint32_t>(size);

    const zek::binary::Archive archive(copy, length);
    std::uint32_t sum = 0;
    for (auto entry = archive.nextEntry(); entry; entry = archive.nextEntry(entry)) {
        if (const auto bytes = archive.entryData(*entry))
            for (std::uint8_t b : *bytes)
                sum += b;
    }
    if (archive.entryCount() > 0)
        (void)archive.findEntry(0x5f234052, sum & 0xFF);

    zek::binary::BinaryReader reader(copy, length);
    FuzzLoader loader;
    (void)loader.load(reader, 0);

    delete[] copy;
    return 0;
}
