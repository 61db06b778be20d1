#pragma once

// One loaded sound resource: its id and its bytes in sound-allocator memory,
// freed with the last holder. Not copyable: it owns its bytes. The bytes are
// shared by every object that plays the resource; the ".vcd" conversion edits
// them in place once.

#include "vkmedia/ISoundResourceProvider.h"
#include "vkmedia/SoundResourceId.h"

#include <cstdint>

namespace vk::sound {

class SoundResource {
public:
    // Takes ownership of data (from SoundMemoryAllocator).
    SoundResource(SoundResourceId id, std::uint8_t* data, int size);
    ~SoundResource();
    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    const SoundResourceId& id() const { return m_id; }
    std::uint8_t* data() const { return m_data; }
    int size() const { return m_size; }

private:
    SoundResourceId m_id;
    std::uint8_t* m_data;
    int m_size;
};

// Reads size bytes of id from offset 0 on, asking again while the provider
// delivers part of it. Answers the total (less than size when the provider
// ran dry) or the provider's negative error.
int readWholeResource(
    ISoundResourceProvider& provider, const SoundResourceId& id, std::uint8_t* buffer, int size);

} // namespace vk::sound
