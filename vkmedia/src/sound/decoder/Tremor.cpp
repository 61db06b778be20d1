/*
 * Sends the allocations of the private Tremor build to an arena chosen per thread. A
 * TremorArenaScope sets t_arena and puts the previous value back when it ends, so scopes can nest.
 * The C functions below look at t_arena on each call and use the C library when it is null, so a
 * block must be resized and freed under the arena that gave it.
 */
#include "sound/decoder/Tremor.h"

#include "vosk/OggAllocatorInterface.h"

#include <cstdlib>
#include <cstring>

namespace vk::sound::decoder {

namespace {

// One owner per stream and one stream per call: a per-thread pointer is enough.
thread_local vosk::ogg_allocator_interface* t_arena = nullptr;

int clampSize(std::size_t size)
{
    return size > 0x7fffffff ? -1 : static_cast<int>(size);
}

} // namespace

TremorArenaScope::TremorArenaScope(vosk::ogg_allocator_interface* arena)
    : m_previous(t_arena)
{
    t_arena = arena;
}

TremorArenaScope::~TremorArenaScope()
{
    t_arena = m_previous;
}

} // namespace vk::sound::decoder

using vk::sound::decoder::t_arena;

// The allocation functions the renamed Tremor calls instead of the C library's.
extern "C" {

__attribute__((visibility("hidden"))) void* vk_tremor_malloc(std::size_t size)
{
    if (!t_arena)
        return std::malloc(size);
    const int n = vk::sound::decoder::clampSize(size);
    // A size of 0 asks for 1 byte, so null can only mean failure.
    return n < 0 ? nullptr : t_arena->allocate(n == 0 ? 1 : n, false, 16);
}

__attribute__((visibility("hidden"))) void* vk_tremor_calloc(std::size_t count, std::size_t size)
{
    if (!t_arena)
        return std::calloc(count, size);
    if (count == 0 || size == 0)
        return t_arena->allocate(1, false, 16);
    // Dividing avoids overflow in the product: for size 16, counts up to 134217727 pass.
    if (count > 0x7fffffff / size)
        return nullptr;
    return t_arena->allocateZeroed(static_cast<int>(count), static_cast<int>(size));
}

__attribute__((visibility("hidden"))) void* vk_tremor_realloc(void* p, std::size_t size)
{
    if (!t_arena)
        return std::realloc(p, size);
    const int n = vk::sound::decoder::clampSize(size);
    if (n < 0)
        return nullptr;
    return t_arena->reallocate(p, n == 0 ? 1 : n);
}

__attribute__((visibility("hidden"))) void vk_tremor_free(void* p)
{
    if (!t_arena)
        std::free(p);
    else
        t_arena->free(p);
}
}
