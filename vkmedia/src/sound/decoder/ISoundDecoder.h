#pragma once

// The interface of the sound decoders. A decoder reads its payload in place
// (the caller keeps it alive) and belongs to one sound object. Decoders live
// in sound-allocator memory; new answers null when the allocator has no room.

#include "sound/decoder/SoundBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vk::sound::decoder {

enum CodecKind : int { kCodecOggVorbis = 0, kCodecWavePcm = 1, kCodecWaveIma = 2 };

class ISoundDecoder {
public:
    virtual ~ISoundDecoder() = default;
    // Negative error, 0 not ready (try again later), positive opened.
    virtual int open(const std::uint8_t* payload, int size) = 0;
    // Fills block with a fresh buffer; answers block.result.
    virtual int decode(SoundBlock& block) = 0;
    virtual int seek(float seconds) = 0;
    virtual int getSampleRate() = 0;
    // Non-zero once closed.
    virtual int close() = 0;
    virtual int getCodecKind() = 0;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
};

// The decoder for a payload by its first bytes ("Ogg", or "RIFF" with "WAVE"
// at byte 8); empty for anything else or when no memory is left.
std::unique_ptr<ISoundDecoder> createDecoder(const std::uint8_t* payload, int size);

} // namespace vk::sound::decoder
