#pragma once

// The index of a mixer category, 0..7. Each category has its own volume and
// speed; voices (5) are never ducked and, with auto-ducking on, duck the rest.

#include <cstdint>

namespace vk::sound {

enum SoundCategory : std::int32_t {
    kSoundCategory0 = 0,
    kSoundCategoryEffect = 1,
    kSoundCategory2 = 2,
    kSoundCategoryMovie = 3,
    kSoundCategoryMusic = 4,
    kSoundCategoryVoice = 5,
    kSoundCategory6 = 6,
    kSoundCategory7 = 7,
};

} // namespace vk::sound
