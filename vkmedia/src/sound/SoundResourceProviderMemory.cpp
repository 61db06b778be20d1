/*
 * Serves sound data from a block of memory, either borrowed from the caller or copied into
 * sound-allocator memory. assign sets up both cases, release ends them, and m_ownsCopy tells
 * release whether the block is its own to free. A provider without data has size 0, and reads from
 * it answer 0.
 */
#include "vkmedia/SoundResourceProviderMemory.h"

#include "vkmedia/SoundMemoryAllocator.h"

#include <algorithm>
#include <cstring>

namespace vk::sound {

SoundResourceProviderMemory::SoundResourceProviderMemory(void* data, int size, bool copy)
{
    assign(data, size, copy);
}

SoundResourceProviderMemory::SoundResourceProviderMemory(const SoundResourceProviderMemory& other)
    : ISoundResourceProvider(other)
{
    // Keeps the mode of the other provider: an owning one is given a block of its own, a borrowing
    // one points at the same memory, which must outlive both.
    assign(other.m_data, other.m_size, other.m_ownsCopy);
}

SoundResourceProviderMemory& SoundResourceProviderMemory::operator=(const SoundResourceProviderMemory& other)
{
    if (this != &other) {
        release();
        assign(other.m_data, other.m_size, other.m_ownsCopy);
    }
    return *this;
}

SoundResourceProviderMemory::~SoundResourceProviderMemory()
{
    release();
}

void SoundResourceProviderMemory::assign(const void* data, int size, bool copy)
{
    m_ownsCopy = copy;
    if (!copy) {
        m_data = static_cast<unsigned char*>(const_cast<void*>(data));
        m_size = data ? std::max(size, 0) : 0;
        return;
    }
    m_data = nullptr;
    m_size = 0;
    if (!data || size <= 0)
        return;
    m_data = static_cast<unsigned char*>(SoundMemoryAllocator::allocMem(size));
    if (!m_data)
        return; // no room: the provider has no data
    std::memcpy(m_data, data, static_cast<std::size_t>(size));
    m_size = size;
}

void SoundResourceProviderMemory::release()
{
    if (m_ownsCopy)
        SoundMemoryAllocator::freeMem(m_data);
    m_data = nullptr;
    m_size = 0;
}

int SoundResourceProviderMemory::getSize(const SoundResourceId&)
{
    return m_size;
}

int SoundResourceProviderMemory::readData(
    const SoundResourceId&, int offset, unsigned char* buffer, int length)
{
    if (!m_data || !buffer || offset < 0 || offset >= m_size || length <= 0)
        return 0;
    // With 10 bytes held, offset 8 and length 4 deliver 2; the check above keeps the difference
    // positive.
    const int n = std::min(length, m_size - offset);
    std::memcpy(buffer, m_data + offset, static_cast<std::size_t>(n));
    return n;
}

} // namespace vk::sound
