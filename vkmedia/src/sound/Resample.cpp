#include "sound/Resample.h"

#include <algorithm>
#include <cmath>

namespace vk::sound {

namespace {

constexpr float kPi = 3.1415927f;

std::int16_t mix(float w, std::int16_t a, std::int16_t b)
{
    return static_cast<std::int16_t>(w * static_cast<float>(b - a) + static_cast<float>(a));
}

} // namespace

int resample(const std::int16_t* source, int count, int sourceRate, int destinationRate,
    std::int16_t* destination, int capacity)
{
    if (!source || !destination || sourceRate <= 0 || destinationRate <= 0 || count < 2)
        return 0;
    const std::int64_t frames = count / 2;
    const std::int64_t outFrames = frames * destinationRate / sourceRate;
    if (outFrames < 1 || 2 * outFrames > capacity)
        return 0;

    // Output frame k lies at source frame k * sourceRate / destinationRate; the
    // integer and fractional parts come from one exact product, so the phase
    // never drifts against the frame index.
    for (std::int64_t k = 0; k < outFrames; ++k) {
        const std::int64_t position = k * sourceRate;
        const std::int64_t i = std::min(position / destinationRate, frames - 1);
        const std::int64_t j = std::min(i + 1, frames - 1);
        const float phase
            = static_cast<float>(position % destinationRate) / static_cast<float>(destinationRate);
        const float w = std::cos(phase * kPi + kPi) * 0.5f + 0.5f;
        destination[2 * k] = mix(w, source[2 * i], source[2 * j]);
        destination[2 * k + 1] = mix(w, source[2 * i + 1], source[2 * j + 1]);
    }
    return static_cast<int>(2 * outFrames);
}

} // namespace vk::sound
