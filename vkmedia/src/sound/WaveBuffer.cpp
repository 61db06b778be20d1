#include "sound/WaveBuffer.h"

#include "vkmedia/SoundMemoryAllocator.h"

namespace vk::sound {

std::shared_ptr<WaveBuffer> WaveBuffer::create(int capacity)
{
    if (capacity <= 0 || capacity > 0x3fffffff)
        return nullptr;
    auto* samples = static_cast<std::int16_t*>(SoundMemoryAllocator::allocMem(capacity * 2));
    if (!samples)
        return nullptr;
    return std::make_shared<WaveBuffer>(samples, capacity);
}

WaveBuffer::WaveBuffer(std::int16_t* samples, int capacity)
    : m_samples(samples)
    , m_capacity(capacity)
    , m_length(capacity)
{
}

WaveBuffer::~WaveBuffer()
{
    SoundMemoryAllocator::freeMem(m_samples);
}

} // namespace vk::sound
