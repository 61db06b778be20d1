#pragma once

// RIFF WAVE decoder: 16-bit PCM (format 1) and IMA ADPCM (format 17), mono or
// stereo, read in place from the payload. Every chunk is bounded by the
// payload; a "data" chunk that claims more than the payload holds is cut to it.

#include "sound/decoder/ISoundDecoder.h"

namespace vk::sound::decoder {

class SoundDecoderWav final : public ISoundDecoder {
public:
    // -17 no accepted "fmt " (also for 12 bytes or fewer), -18 no "data", -19 a
    // negative data size, 1 opened.
    int open(const std::uint8_t* payload, int size) override;
    int decode(SoundBlock& block) override;
    int seek(float seconds) override;
    int getSampleRate() override { return m_rate; }
    int close() override;
    int getCodecKind() override { return m_ima ? kCodecWaveIma : kCodecWavePcm; }

private:
    const std::uint8_t* m_payload = nullptr;
    int m_size = 0;
    const std::uint8_t* m_data = nullptr;
    int m_dataSize = 0;
    int m_offset = 0;
    int m_rate = 44100;
    int m_blockAlign = 0;
    int m_channels = 0;
    bool m_ima = false;
};

} // namespace vk::sound::decoder
