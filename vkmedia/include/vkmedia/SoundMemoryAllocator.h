#pragma once

// The sound engine's allocator: blocks below 1024 bytes come from a 2 MiB
// small heap inside the library, larger ones from a large heap over a pool the
// host hands in. A heap that was never set up falls back to the process heap;
// a heap that is exhausted answers null (no fall-back). Thread-safe: each heap
// has its own lock.

#include "vkmedia/Export.h"

namespace vk::sound {

class VKMEDIA_API SoundMemoryAllocator {
public:
    // Large heap over (pool, size); the small heap is set up on the first call
    // and kept afterwards, since blocks may still live in it. A null pool or one
    // too small for a heap leaves large requests to the process heap.
    static void createInstance(void* pool, int size);
    // Accepted and does nothing: the heaps live as long as the library.
    static void releaseInstance();
    // Marks the allocator as managed, which turns on getInfo.
    static void onStartManage();

    // file and line name the caller for diagnostics; they are not used.
    static void* allocMem(int size, const char* file = nullptr, int line = 0);
    static void* callocMem(int count, int size, const char* file = nullptr, int line = 0);
    static void* reallocMem(void* p, int size, const char* file = nullptr, int line = 0);
    static void freeMem(void* p);

    // Writes "SOUNDMEM:L<free KiB>/<total KiB>(<percent>%) S..." for the large
    // and the small heap; an empty text until managed with a large heap. The text
    // is always terminated within length.
    static void getInfo(char* out, int length);

    SoundMemoryAllocator& operator=(const SoundMemoryAllocator&) { return *this; }
    SoundMemoryAllocator& operator=(SoundMemoryAllocator&&) noexcept { return *this; }
};

} // namespace vk::sound
