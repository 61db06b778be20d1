/*
 * Serves the sound engine's memory from two managed heaps: requests under 1024 bytes come from a
 * static 2 MiB block, larger ones from the pool handed to createInstance. While a heap has no
 * manager, its requests go to the C library instead. Freeing and resizing therefore route by
 * address and not by size, so a block taken before set-up still returns to where it came from.
 * Each heap has its own mutex, and no path holds both at once.
 */
#include "vkmedia/SoundMemoryAllocator.h"

#include "sound/MemoryManager.h"
#include "sound/SoundHeapState.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vk::sound {

namespace {

constexpr int kSmallLimit = 1024;
constexpr int kSmallHeapSize = 2 * 1024 * 1024;

// The manager pointer is atomic because owner() reads it without the mutex, which guards the work
// inside the manager. Only the large heap fills in freeWhenEmpty.
struct Heap {
    std::atomic<MemoryManager*> manager { nullptr };
    std::atomic<int> total { 0 };
    std::int64_t freeWhenEmpty = 0;
    std::mutex mutex;
};

Heap g_large;
Heap g_small;
std::atomic<bool> g_managed { false };
alignas(16) unsigned char g_smallBlock[kSmallHeapSize];

// 1023 bytes go to the small heap, 1024 to the large one. A request that the chosen heap cannot
// meet is not tried in the other.
Heap& heapFor(std::int64_t size)
{
    return size < kSmallLimit ? g_small : g_large;
}

// The heap whose managed area holds p, or null.
Heap* owner(const void* p)
{
    for (Heap* heap : { &g_small, &g_large }) {
        MemoryManager* manager = heap->manager.load(std::memory_order_acquire);
        if (manager && manager->contains(p))
            return heap;
    }
    return nullptr;
}

double percent(std::int64_t freeKiB, std::int64_t totalKiB)
{
    return totalKiB > 0 ? 100.0 * static_cast<double>(freeKiB) / static_cast<double>(totalKiB) : 0.0;
}

} // namespace

void SoundMemoryAllocator::createInstance(void* pool, int size)
{
    {
        std::lock_guard lock(g_large.mutex);
        g_large.manager.store(MemoryManager::create(pool, size), std::memory_order_release);
        g_large.total.store(g_large.manager.load() ? size : 0);
        // Taken before any block is handed out, as the baseline that isLargeHeapInUse compares
        // with.
        g_large.freeWhenEmpty = g_large.manager.load() ? g_large.manager.load()->freeBytes() : 0;
    }
    std::lock_guard lock(g_small.mutex);
    // A repeated call keeps the small heap, since its static block may already hold live
    // allocations.
    if (!g_small.manager.load()) {
        g_small.manager.store(MemoryManager::create(g_smallBlock, kSmallHeapSize), std::memory_order_release);
        g_small.total.store(kSmallHeapSize);
    }
}

bool isLargeHeapInUse()
{
    std::lock_guard lock(g_large.mutex);
    MemoryManager* manager = g_large.manager.load();
    return manager && manager->freeBytes() != g_large.freeWhenEmpty;
}

bool isLargeHeapSetUp()
{
    return g_large.manager.load(std::memory_order_acquire) != nullptr;
}

bool isInSoundHeap(const void* p)
{
    return owner(p) != nullptr;
}

void SoundMemoryAllocator::releaseInstance()
{
}

void SoundMemoryAllocator::onStartManage()
{
    g_managed.store(true);
}

void* SoundMemoryAllocator::allocMem(int size, const char*, int)
{
    if (size < 0)
        return nullptr;
    Heap& heap = heapFor(size);
    std::lock_guard lock(heap.mutex);
    MemoryManager* manager = heap.manager.load();
    if (!manager)
        return std::malloc(static_cast<std::size_t>(size));
    return manager->allocate(size, false, 16);
}

void* SoundMemoryAllocator::callocMem(int count, int size, const char*, int)
{
    // Multiplied in 64 bits: 65536 times 65536 would wrap to 0 in 32 bits and pass the limit
    // below.
    const std::int64_t total = static_cast<std::int64_t>(count) * size;
    if (count < 0 || size < 0 || total > 0x7fffffff)
        return nullptr;
    Heap& heap = heapFor(total);
    std::lock_guard lock(heap.mutex);
    MemoryManager* manager = heap.manager.load();
    if (!manager)
        return std::calloc(static_cast<std::size_t>(count), static_cast<std::size_t>(size));
    return manager->allocateZeroed(count, size);
}

void* SoundMemoryAllocator::reallocMem(void* p, int size, const char*, int)
{
    if (size < 0)
        return nullptr;
    // A block stays with the heap that holds it: one growing from 500 to 5000 bytes is still asked
    // of the small heap.
    if (Heap* heap = owner(p)) {
        std::lock_guard lock(heap->mutex);
        return heap->manager.load()->reallocate(p, size);
    }
    return std::realloc(p, static_cast<std::size_t>(size));
}

void SoundMemoryAllocator::freeMem(void* p)
{
    if (!p)
        return;
    if (Heap* heap = owner(p)) {
        std::lock_guard lock(heap->mutex);
        heap->manager.load()->free(p);
        return;
    }
    std::free(p);
}

void SoundMemoryAllocator::getInfo(char* out, int length)
{
    if (!out || length <= 0)
        return;
    out[0] = 0;
    if (!g_managed.load() || !g_large.manager.load())
        return;
    // Each heap is locked only for its own reading, so the two figures may come from slightly
    // different moments.
    auto freeKiB = [](Heap& heap) {
        std::lock_guard lock(heap.mutex);
        MemoryManager* manager = heap.manager.load();
        return manager ? manager->freeBytes() / 1024 : 0;
    };
    const std::int64_t largeFree = freeKiB(g_large);
    const std::int64_t largeTotal = g_large.total.load() / 1024;
    const std::int64_t smallFree = freeKiB(g_small);
    const std::int64_t smallTotal = g_small.total.load() / 1024;
    char text[128];
    std::snprintf(text, sizeof text, "SOUNDMEM:L%06d/%06d(%.1f%%) S%06d/%06d(%.1f%%)",
        static_cast<int>(largeFree), static_cast<int>(largeTotal), percent(largeFree, largeTotal),
        static_cast<int>(smallFree), static_cast<int>(smallTotal), percent(smallFree, smallTotal));
    std::strncpy(out, text, static_cast<std::size_t>(length));
    // strncpy leaves no terminator when the text fills the buffer, so the last byte is set here.
    out[length - 1] = 0;
}

} // namespace vk::sound
