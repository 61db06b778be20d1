#pragma once

// Encodes Ogg Vorbis streams with libvorbisenc (linked into the toolkit's
// users only, never into the sound library, which decodes with Tremor).

#include <cstdint>
#include <vector>

namespace content {

// An Ogg Vorbis stream of the interleaved 16-bit samples at a variable bit
// rate of that quality (-0.1 to 1.0); empty when the encoder refuses.
std::vector<std::uint8_t> encodeOggVorbis(
    const std::vector<std::int16_t>& samples, int channels, int rate, float quality = 0.3f);

} // namespace content
