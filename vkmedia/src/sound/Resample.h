#pragma once

// Converts one block of interleaved stereo 16-bit samples from sourceRate to
// destinationRate with cosine interpolation between neighbouring frames. Keeps
// no state between blocks.

#include <cstdint>

namespace vk::sound {

// Answers the number of values written (2 per frame), or 0 when nothing was
// converted (the caller then uses the block as it is): no output frame, an
// output that would not fit capacity, or a rate that is not positive.
int resample(const std::int16_t* source, int count, int sourceRate, int destinationRate,
    std::int16_t* destination, int capacity);

} // namespace vk::sound
