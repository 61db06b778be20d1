#pragma once

// Where sound data comes from: a provider reports the byte size of a resource
// id and delivers its bytes. Held by shared pointer; called from the library's
// file thread (shared resources) or a task thread (a sound object's own data),
// one call at a time.

#include "vkmedia/Export.h"
#include "vkmedia/SoundResourceId.h"

namespace vk::sound {

class VKMEDIA_API ISoundResourceProvider {
public:
    ISoundResourceProvider() = default;
    ISoundResourceProvider(const ISoundResourceProvider&) = default;
    ISoundResourceProvider& operator=(const ISoundResourceProvider&) { return *this; }

    // Byte size of the resource, or a negative error.
    virtual int getSize(const SoundResourceId& id) = 0;
    // Delivers up to length bytes from byte offset of the resource into buffer;
    // answers the number delivered (0 when there is nothing more) or a negative error.
    virtual int readData(const SoundResourceId& id, int offset, unsigned char* buffer, int length) = 0;
    virtual ~ISoundResourceProvider() = default;
};

} // namespace vk::sound
