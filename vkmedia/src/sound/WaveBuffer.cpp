#include "sound/WaveBuffer.h"

#include "sound/SoundHeapState.h"
#include "sound/decoder/SoundBlock.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <array>
#include <mutex>

namespace vk::sound {

namespace {

// Every decoded block takes a buffer of the same size and gives it back a
// moment later on another thread. Taken from the process heap each time, that
// costs page faults and heap trimming; so buffers of that size that came from
// the process heap are kept for the next block. Buffers from a caller's pool
// are always given back to it, so that its budget and statistics stay exact.
class BlockCache {
public:
    static constexpr int kValues = decoder::kBlockCapacity;
    // More than all voices hold at once.
    static constexpr int kKept = 64;

    std::int16_t* take()
    {
        std::lock_guard lock(m_mutex);
        if (isLargeHeapSetUp()) {
            dropAll();
            return nullptr;
        }
        return m_count > 0 ? m_blocks[static_cast<std::size_t>(--m_count)] : nullptr;
    }
    // False when the block is not kept: the caller frees it.
    bool keep(std::int16_t* samples)
    {
        if (isInSoundHeap(samples))
            return false;
        std::lock_guard lock(m_mutex);
        if (m_count == kKept || isLargeHeapSetUp())
            return false;
        m_blocks[static_cast<std::size_t>(m_count++)] = samples;
        return true;
    }

private:
    void dropAll()
    {
        while (m_count > 0)
            SoundMemoryAllocator::freeMem(m_blocks[static_cast<std::size_t>(--m_count)]);
    }

    std::mutex m_mutex;
    std::array<std::int16_t*, kKept> m_blocks {};
    int m_count = 0;
};

// Never destroyed: buffers held by other static objects may end after it would.
BlockCache& blockCache()
{
    static BlockCache* cache = new BlockCache();
    return *cache;
}

} // namespace

std::shared_ptr<WaveBuffer> WaveBuffer::create(int capacity)
{
    if (capacity <= 0 || capacity > 0x3fffffff)
        return nullptr;
    std::int16_t* samples = capacity == BlockCache::kValues ? blockCache().take() : nullptr;
    if (!samples)
        samples = static_cast<std::int16_t*>(SoundMemoryAllocator::allocMem(capacity * 2));
    if (!samples)
        return nullptr;
    try {
        return std::make_shared<WaveBuffer>(samples, capacity);
    } catch (const std::bad_alloc&) {
        SoundMemoryAllocator::freeMem(samples);
        return nullptr;
    }
}

WaveBuffer::WaveBuffer(std::int16_t* samples, int capacity)
    : m_samples(samples)
    , m_capacity(capacity)
    , m_length(capacity)
{
}

WaveBuffer::~WaveBuffer()
{
    if (m_capacity == BlockCache::kValues && blockCache().keep(m_samples))
        return;
    SoundMemoryAllocator::freeMem(m_samples);
}

} // namespace vk::sound
