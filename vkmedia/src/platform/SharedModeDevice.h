#pragma once

// The device side that every back end shares: the mix format and period of
// one render device, the streams opened on it, and one played period at a
// time. play takes up to the period's frames from each started stream, sums
// them as the system mixer would (clamped to the device's range), hands the
// sum to the back end and sets the buffer event of each stream that ran low.
// The back end only supplies the clock (a PCM, a timer, or a test).
//   callers: the output's threads (open, streams), the back end's device thread (play)

#include "platform/IAudioEndpoint.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vk::platform {

class AudioEventSet;
class EndpointStream;

class SharedModeDevice : public std::enable_shared_from_this<SharedModeDevice> {
public:
    // A stream's buffer, and the silence it starts with, in periods.
    static constexpr int kBufferPeriods = 4;
    static constexpr int kLatencyPeriods = 2;

    SharedModeDevice(const AudioFormat& format, int periodFrames, std::string deviceId);

    const AudioFormat& format() const { return m_format; }
    int periodFrames() const { return m_periodFrames; }
    std::string deviceId() const;
    std::unique_ptr<IAudioStream> openStream(const AudioFormat& format);

    // Plays frames: out (frames x blockAlign bytes, may be null) receives the mix.
    void play(int frames, std::uint8_t* out);
    // Streams opened afterwards belong to the new device; every notice is told.
    void changeDefaultDevice(const std::string& deviceId);
    // The device has vanished: every stream open now fails its acquires
    // (device invalidated) from here on; streams opened later do not.
    void invalidateStreams();
    // Whether the streams of that generation were invalidated.
    bool lostSince(std::uint64_t generation) const;
    void registerNotification(IAudioNotification* notice);
    void unregisterNotification(IAudioNotification* notice);
    int openStreamCount() const;
    // Whether every started stream's buffer feeds the next period (the driver
    // has refilled those that ran low): tests wait for it between
    // periods, so that a driver that is slow to refill never shifts what plays.
    bool streamsFull() const;

private:
    friend class EndpointStream;
    void detach(EndpointStream* stream);

    const AudioFormat m_format;
    const int m_periodFrames;
    mutable std::mutex m_mutex;
    std::string m_deviceId;
    std::vector<EndpointStream*> m_streams;
    std::uint64_t m_generation = 0; // of streams opened now
    std::atomic<std::uint64_t> m_lostBefore { 0 }; // streams of a lower generation are invalid
    std::mutex m_noticeMutex;
    std::vector<IAudioNotification*> m_notices;
    std::vector<float> m_mix;
    std::vector<std::pair<AudioEventSet*, std::uint32_t>> m_played; // the events one period sets
};

} // namespace vk::platform
