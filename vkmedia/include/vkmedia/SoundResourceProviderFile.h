#pragma once

// A provider over one file; every id names the whole file. The file is opened
// for each call, through the file hooks when the host installed them. The path
// is UTF-8 with '/' or '\' as separators; runs of separators count as one.

#include "vkmedia/ISoundResourceProvider.h"

namespace vk::sound {

class VKMEDIA_API SoundResourceProviderFile : public ISoundResourceProvider {
public:
    explicit SoundResourceProviderFile(const char* path);
    SoundResourceProviderFile(const SoundResourceProviderFile& other);
    SoundResourceProviderFile& operator=(const SoundResourceProviderFile& other);
    ~SoundResourceProviderFile() override;

    // The file's size, or a negative error (-1 when it cannot be opened).
    int getSize(const SoundResourceId& id) override;
    // Reads until length bytes have arrived or the file ends; answers the bytes read.
    int readData(const SoundResourceId& id, int offset, unsigned char* buffer, int length) override;

private:
    SoundResourceProviderFile() = default;
    void assign(const char* path);

    char* m_path = nullptr;
};

} // namespace vk::sound
