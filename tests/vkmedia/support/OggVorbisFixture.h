#pragma once

// Ogg Vorbis test fixtures, encoded at test time with libvorbisenc through
// the content toolkit (linked into the tests, benchmarks and tools only, never
// into vkmedia), and test signals.

#include "content/OggVorbisWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vktest {

// Interleaved 16-bit sine tones, channel c at frequency hz * (c + 1).
inline std::vector<std::int16_t> sineWave(
    int frames, int channels, int rate, double hz = 440.0, double amplitude = 12000.0)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(f) * channels + c]
                = static_cast<std::int16_t>(amplitude * std::sin(2.0 * M_PI * hz * (c + 1) * f / rate));
    return out;
}

// The encoder moved to the content toolkit; the tests name it as before.
using content::encodeOggVorbis;

} // namespace vktest
