#pragma once

// Ogg Vorbis decoder over Tremor, reading the payload in place. All memory of
// the Vorbis stream comes from a 204800-byte arena inside the object, so
// decoding takes nothing from the process heap but the per-block buffer.

#include "sound/MemoryManager.h"
#include "sound/decoder/ISoundDecoder.h"

// Tremor's stream state; its header stays out of this one, since it shares
// its include guard with libvorbis's.
struct OggVorbis_File;

namespace vk::sound::decoder {

class SoundDecoderOgg final : public ISoundDecoder {
public:
    static constexpr int kArenaSize = 204800;

    SoundDecoderOgg();
    ~SoundDecoderOgg() override;
    SoundDecoderOgg(const SoundDecoderOgg&) = delete;
    SoundDecoderOgg& operator=(const SoundDecoderOgg&) = delete;

    // Tremor errors map to -1 read, -2 not Vorbis, -3 version, -4 bad header,
    // -5 other, -6 not seekable, -7 invalid, -8 bad link; -9 no stream
    // information; -10 more than 2 channels; 1 opened.
    int open(const std::uint8_t* payload, int size) override;
    int decode(SoundBlock& block) override;
    int seek(float seconds) override;
    int getSampleRate() override { return m_rate; }
    int close() override;
    int getCodecKind() override { return kCodecOggVorbis; }

    // The stream's private heap, for diagnostics; null when it could not be made.
    const MemoryManager* arena() const { return m_arena; }

    // The payload as the stream's data source.
    struct MemorySource {
        const std::uint8_t* payload = nullptr;
        std::int64_t size = 0;
        std::int64_t position = 0;
    };

private:
    MemorySource m_source;
    int m_channels = 0;
    int m_rate = 0;
    bool m_opened = false;
    bool m_closed = false;
    MemoryManager* m_arena = nullptr;
    // Taken from the arena while a stream is open.
    OggVorbis_File* m_file = nullptr;
    alignas(16) unsigned char m_arenaBlock[kArenaSize];
};

} // namespace vk::sound::decoder
