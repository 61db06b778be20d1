#pragma once

// One entry of SoundManager::getStatus: what a listed sound object plays now.

#include "vkmedia/SoundResourceId.h"
#include "vkmedia/SoundVector.h"

#include <cstdint>

namespace vk::sound {

struct SoundStatus {
    std::int32_t serial = 0; // per object, from 1
    SoundResourceId id;
    std::int32_t channelCount = 0; // of the last queued block
    std::int32_t codecKind = -1; // 0 Ogg Vorbis, 1 WAVE PCM, 2 WAVE IMA ADPCM, -1 no decoder yet
    float sampleRate = 0.0f; // 0 without a decoder
    float pan = 0.0f;
    float volume = 0.0f; // the product of the whole gain chain
    SoundVector position;
    std::int32_t category = 0;
};

} // namespace vk::sound
