/*
 * Forwards each request of the codec to SoundMemoryAllocator, passing this file and line along
 * with those that obtain memory.
 */
#include "theora/TheoraClipAllocator.h"

#include "vkmedia/SoundMemoryAllocator.h"

namespace vk::theora {

using sound::SoundMemoryAllocator;

// The two unnamed arguments, placement and alignment, are not passed on.
void* TheoraClipAllocator::allocate(int size, bool, unsigned)
{
    return SoundMemoryAllocator::allocMem(size, __FILE__, __LINE__);
}

void* TheoraClipAllocator::allocateZeroed(int count, int size)
{
    return SoundMemoryAllocator::callocMem(count, size, __FILE__, __LINE__);
}

void* TheoraClipAllocator::reallocate(void* p, int size)
{
    return SoundMemoryAllocator::reallocMem(p, size, __FILE__, __LINE__);
}

void TheoraClipAllocator::free(void* p)
{
    SoundMemoryAllocator::freeMem(p);
}

} // namespace vk::theora
