// What to play: a clip, the channels it takes, a frame range, fades and the loop flag.
#pragma once

#include <cstdint>

namespace zek::animation {

struct AnimationRequest {
    static constexpr std::uint32_t kLoop = 1u << 0;
    static constexpr std::uint32_t kAllChannels = 0xFFFFFFFFu;

    std::uint32_t clipId = 0;
    std::uint32_t mask = kAllChannels; // channel bits the animation takes
    std::int32_t startFrame = 0;       // negative counts back from the last frame
    std::int32_t endFrame = 0;         // 0 or less counts back from the last frame
    std::int32_t fadeInFrames = 0;
    std::int32_t fadeOutFrames = 0;
    std::uint32_t flags = 0;           // kLoop

    bool loops() const { return (flags & kLoop) != 0; }
};

} // namespace zek::animation
