#pragma once

// A position or direction of the 3D sound model.

namespace vk::sound {

struct SoundVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

} // namespace vk::sound
