#pragma once

// What SoundObject::play is given: flags, a delay before playback, a tail of
// silence kept after the data ends, and where in the data to start (seconds).

#include <cstdint>

namespace vk::sound {

struct SoundPlayInfo {
    // At the end of the data, seek to the start and go on.
    static constexpr std::uint32_t kLoop = 0x01;
    // When playback has finished, tear the object down instead of waiting for another play.
    static constexpr std::uint32_t kReleaseWhenDone = 0x02;
    // Ignore the loop points of a ".vcd" header.
    static constexpr std::uint32_t kIgnoreLoopPoints = 0x04;
    // Stay active one second after tear-down.
    static constexpr std::uint32_t kLinger = 0x08;
    // Play silent while an object with the same id that got its voice earlier holds one.
    static constexpr std::uint32_t kYieldToEarlier = 0x10;
    // Fade down while an object with the same id that got its voice later holds one.
    static constexpr std::uint32_t kYieldToLater = 0x20;

    std::uint32_t flags = 0;
    float delay = 0.0f;
    float tail = 0.0f;
    float startOffset = 0.0f;
};

static_assert(sizeof(SoundPlayInfo) == 16);

} // namespace vk::sound
