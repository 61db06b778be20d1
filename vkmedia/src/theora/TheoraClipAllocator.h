#pragma once

// The codec allocator of one video clip: every allocation of its Vorbis
// decoder goes to the sound engine's allocator. (libogg and libtheora take no
// allocator and use the C heap.)

#include "vosk/OggAllocatorInterface.h"

namespace vk::theora {

class TheoraClipAllocator : public vosk::ogg_allocator_interface {
public:
    void* allocate(int size, bool fromTop, unsigned alignment) override;
    void* allocateZeroed(int count, int size) override;
    void* reallocate(void* p, int size) override;
    void free(void* p) override;
};

} // namespace vk::theora
