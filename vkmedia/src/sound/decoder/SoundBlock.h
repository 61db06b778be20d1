#pragma once

// One decoded block of interleaved 16-bit samples.

#include "sound/WaveBuffer.h"

#include <memory>

namespace vk::sound::decoder {

// Channel codes of a block.
inline constexpr int kChannelStereo = 1;
inline constexpr int kChannelMono = 2;
// The result that ends playback normally.
inline constexpr int kEndOfStream = -12;
// Every decode makes a buffer of this many 16-bit values.
inline constexpr int kBlockCapacity = 40960;

struct SoundBlock {
    int result = 0; // bytes of 16-bit samples, or a negative error (-12 end)
    int channelCode = 0; // kChannelStereo or kChannelMono
    int sampleCount = 0; // 16-bit values, changed by time-stretch
    int sourceSampleCount = 0; // 16-bit values as decoded
    std::shared_ptr<WaveBuffer> buffer;
};

} // namespace vk::sound::decoder
