#include "kren/sound/SoundResource.h"

#include "engine/binary/Archive.h"

namespace kren::sound {

SoundResource::SoundResource(std::string path)
    : Resource(std::move(path))
{
}

bool SoundResource::find(std::uint32_t id, std::span<const std::uint8_t>& out) const
{
    if (!isLoaded() || data() == nullptr) {
        return false;
    }
    const zek::binary::Archive archive(data(), size());
    if (!archive.isValid()) {
        return false;
    }
    // The archive's own lookup lets a key of 0 match any key; an effect id matches only itself.
    for (auto entry = archive.nextEntry(); entry; entry = archive.nextEntry(entry)) {
        if (entry->tag != effectTag || entry->key != id) {
            continue;
        }
        const auto bytes = archive.entryData(*entry);
        if (!bytes || bytes->empty()) {
            return false;
        }
        out = *bytes;
        return true;
    }
    return false;
}

} // namespace kren::sound
