#pragma once

// A provider over a caller's byte block; every id names the whole block. With
// copy, the provider keeps its own copy in sound-allocator memory; without,
// the caller keeps the block alive while the provider is in use. Copying a
// provider that owns its copy copies the bytes, so each frees its own.

#include "vkmedia/ISoundResourceProvider.h"

namespace vk::sound {

class VKMEDIA_API SoundResourceProviderMemory : public ISoundResourceProvider {
public:
    SoundResourceProviderMemory(void* data, int size, bool copy);
    SoundResourceProviderMemory(const SoundResourceProviderMemory& other);
    SoundResourceProviderMemory& operator=(const SoundResourceProviderMemory& other);
    ~SoundResourceProviderMemory() override;

    int getSize(const SoundResourceId& id) override;
    int readData(const SoundResourceId& id, int offset, unsigned char* buffer, int length) override;

private:
    SoundResourceProviderMemory() = default;
    void assign(const void* data, int size, bool copy);
    void release();

    unsigned char* m_data = nullptr;
    int m_size = 0;
    bool m_ownsCopy = false;
};

} // namespace vk::sound
