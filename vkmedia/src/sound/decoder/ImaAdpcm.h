#pragma once

// Decoding of one IMA ADPCM block of a WAVE file (format 0x0011): per channel
// a 4-byte header (first sample, step index, reserved), then groups of 4 bytes
// per channel, each giving 8 samples, low nibble first.

#include <cstdint>

namespace vk::sound::decoder {

// Frames per block of blockAlign bytes, or 0 when the block cannot hold its headers.
int imaFramesPerBlock(int blockAlign, int channels);

// Decodes block (exactly blockAlign bytes) into interleaved samples; answers the
// number of frames, or -1 for a block shorter than its headers, a step index
// above 88 or more samples than capacity holds.
int decodeImaBlock(const std::uint8_t* block, int blockAlign, int channels, std::int16_t* out, int capacity);

} // namespace vk::sound::decoder
