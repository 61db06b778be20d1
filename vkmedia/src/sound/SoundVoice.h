#pragma once

// One mixer voice: the blocks a sound object queued (a ring of 8, full at 7)
// and the 16-bit stereo output buffer the mixer pans them into before handing
// them to the voice's output stream. Every field is guarded by the voice mutex.

#include "sound/WaveBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vk::sound {

struct SoundVoice {
    static constexpr int kRingEntries = 8;
    static constexpr int kRingFull = 7;
    static constexpr int kBufferBytes = 16 * 1024;

    struct Entry {
        std::shared_ptr<WaveBuffer> buffer;
        int count = 0; // 16-bit values
        int channels = 0; // 1 or 2
        float pan = 0.0f;
        int offset = 0; // values already mixed: a long block drains in several windows
    };

    std::int16_t* output = nullptr; // kBufferBytes, in the mixer's voice memory
    int index = 0;
    std::array<Entry, kRingEntries> ring {};
    std::uint16_t read = 0;
    std::uint16_t write = 0;
    std::uint16_t queued = 0;
    int pending = 0; // bytes in output not handed over yet
    int sourceRate = 0;
    bool inUse = false;
    std::int64_t queuedValues = 0; // accepted since the voice was handed out
    std::int64_t sentValues = 0; // handed to the output stream since then
    std::mutex mutex;
};

} // namespace vk::sound
