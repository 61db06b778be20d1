#pragma once

// The suspend and layer fades of a sound object move by the time that has
// passed, not by a step per processed block: when the library's threads are
// starved and few blocks are processed, a fade still ends on time. The speed
// is that of 0.06 per block of 2048 frames at 44100 Hz (a fade of about 0.8 s).

#include <algorithm>

namespace vk::sound {

inline constexpr float kFadePerSecond = 0.06f * 44100.0f / 2048.0f;

// value moved toward target by seconds of fading; seconds below 0 count as 0.
inline float fadeToward(float value, float target, float seconds)
{
    const float step = kFadePerSecond * std::max(seconds, 0.0f);
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace vk::sound
