#pragma once

// The memory back end: a render device that plays only when a test says so.
// advance(frames) plays that many frames of every started stream (the mix, as
// the system would sum it) into a capture buffer the test reads back, and
// sets each stream's buffer event. The test can also change the default
// device and limit how many streams open.

#include "platform/SharedModeEndpoint.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vk::platform {

class MemoryEndpoint final : public SharedModeEndpoint {
public:
    static constexpr int kDefaultRate = 44100;
    static constexpr int kDefaultPeriod = 441;

    explicit MemoryEndpoint(const AudioFormat& format = AudioFormat::make(kFormatPcm, 2, kDefaultRate, 16),
        int periodFrames = kDefaultPeriod, std::string deviceId = "memory:0");

    std::unique_ptr<IAudioStream> openStream(const AudioFormat& format) override;

    // Plays frames (in periods) and keeps what was played.
    void advance(int frames);
    // Moves the captured device-format bytes out.
    std::vector<std::uint8_t> takeCaptured();
    std::size_t capturedBytes() const;
    void changeDefaultDevice(const std::string& deviceId) { device().changeDefaultDevice(deviceId); }
    // The device vanishes: the streams open now fail their acquires.
    void invalidateStreams() { device().invalidateStreams(); }
    // From now on only limit more streams open (negative: no limit).
    void setOpenLimit(int limit);
    // The next count opens fail; later ones succeed again.
    void failNextOpens(int count);
    int openCount() const;
    // Every started stream's buffer feeds the next period (the driver has
    // refilled every one that ran low).
    bool streamsFull() { return device().streamsFull(); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_captured;
    std::vector<std::uint8_t> m_period;
    int m_openLimit = -1;
    int m_failNext = 0;
    int m_opens = 0;
};

} // namespace vk::platform
