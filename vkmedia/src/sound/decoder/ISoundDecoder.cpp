/*
 * Picks a decoder by the first bytes of a payload and places decoder objects in sound-allocator
 * memory.
 */
#include "sound/decoder/ISoundDecoder.h"

#include "sound/decoder/SoundDecoderOgg.h"
#include "sound/decoder/SoundDecoderWav.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <cstring>

namespace vk::sound::decoder {

void* ISoundDecoder::operator new(std::size_t size) noexcept
{
    // As this operator new is noexcept, a null answer makes the new expression skip the
    // constructor and yield null.
    return size > 0x7fffffff ? nullptr : SoundMemoryAllocator::allocMem(static_cast<int>(size));
}

void ISoundDecoder::operator delete(void* p) noexcept
{
    SoundMemoryAllocator::freeMem(p);
}

std::unique_ptr<ISoundDecoder> createDecoder(const std::uint8_t* payload, int size)
{
    if (!payload || size < 3)
        return nullptr;
    if (std::memcmp(payload, "Ogg", 3) == 0)
        return std::unique_ptr<ISoundDecoder>(new SoundDecoderOgg());
    // "WAVE" ends at byte 12, so shorter payloads are not compared.
    if (size >= 12 && std::memcmp(payload, "RIFF", 4) == 0 && std::memcmp(payload + 8, "WAVE", 4) == 0)
        return std::unique_ptr<ISoundDecoder>(new SoundDecoderWav());
    return nullptr;
}

} // namespace vk::sound::decoder
