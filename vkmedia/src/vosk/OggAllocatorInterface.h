#pragma once

// The allocation interface the codecs are given: every allocation of an Ogg
// stream (sound decoders, the video player kit) goes through one of these.

namespace vosk {

class ogg_allocator_interface {
public:
    // size bytes, from the low end (fromTop false) or the high end of the heap,
    // with the data address a multiple of alignment; null when nothing fits.
    virtual void* allocate(int size, bool fromTop, unsigned alignment) = 0;
    // count * size zero bytes, or null.
    virtual void* allocateZeroed(int count, int size) = 0;
    // Grows or shrinks p to size bytes, in place when it can; size 0 frees p.
    virtual void* reallocate(void* p, int size) = 0;
    virtual void free(void* p) = 0;
    virtual ~ogg_allocator_interface() = default;
};

} // namespace vosk
