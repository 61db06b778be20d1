#include "sound/SoundResource.h"

#include "vkmedia/SoundMemoryAllocator.h"

#include <utility>

namespace vk::sound {

SoundResource::SoundResource(SoundResourceId id, std::uint8_t* data, int size)
    : m_id(std::move(id))
    , m_data(data)
    , m_size(size)
{
}

SoundResource::~SoundResource()
{
    SoundMemoryAllocator::freeMem(m_data);
}

int readWholeResource(
    ISoundResourceProvider& provider, const SoundResourceId& id, std::uint8_t* buffer, int size)
{
    int total = 0;
    while (total < size) {
        const int want = size - total;
        const int n = provider.readData(id, total, buffer + total, want);
        if (n < 0)
            return n;
        // A provider that delivers nothing more ends the read; one that claims
        // more than was asked is broken and ends it too.
        if (n == 0 || n > want)
            break;
        total += n;
    }
    return total;
}

} // namespace vk::sound
