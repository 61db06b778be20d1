#pragma once

// Writes RIFF WAVE files: 16-bit PCM, IMA ADPCM (our own encoder, the exact
// counterpart of the sound library's decoder), and hand-built chunk lists for
// files a reader must reject.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace content {

struct WavFormat {
    std::uint16_t tag = 1; // 1 PCM, 17 IMA ADPCM
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
};

struct WavChunk {
    std::string_view id; // four characters
    std::vector<std::uint8_t> data;
};

// The 16 bytes of a "fmt " chunk (byte rate derived from the format).
std::vector<std::uint8_t> wavFormatBytes(const WavFormat& format);

// "RIFF", size, "WAVE", then each chunk with its size and a pad byte after odd sizes.
std::vector<std::uint8_t> writeRiffWave(std::span<const WavChunk> chunks);

// A PCM file of interleaved 16-bit samples.
std::vector<std::uint8_t> writeWavPcm(std::span<const std::int16_t> samples, int channels, int rate);

// The IMA ADPCM blocks of interleaved samples (the last block padded with
// silence); each block starts from the block's first sample and the step
// index the previous block ended with.
std::vector<std::uint8_t> encodeImaAdpcm(std::span<const std::int16_t> samples, int channels, int blockAlign);

// An IMA ADPCM file (format 17, 4 bits).
std::vector<std::uint8_t> writeWavImaAdpcm(
    std::span<const std::int16_t> samples, int channels, int rate, int blockAlign);

// Frames one IMA ADPCM block of blockAlign bytes holds.
int imaFramesPerBlock(int blockAlign, int channels);

} // namespace content
