#pragma once

// One shared-mode render stream of a SharedModeDevice: a ring of device-format
// frames that the output writes through acquire/release and the device plays
// from. Four periods deep, with a latency of two (a new stream starts with two
// periods of silence, a resumed one keeps no more); its buffer event is set
// once less than a period is left, so the output refills several periods per
// wake-up and still has a period to do it in.

#include "platform/IAudioEndpoint.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vk::platform {

class SharedModeDevice;

class EndpointStream final : public IAudioStream {
public:
    EndpointStream(std::shared_ptr<SharedModeDevice> device, int bufferFrames, int latencyFrames,
        std::string deviceId, std::uint64_t generation = 0);
    ~EndpointStream() override;
    EndpointStream(const EndpointStream&) = delete;
    EndpointStream& operator=(const EndpointStream&) = delete;

    int bufferFrames() const override { return m_bufferFrames; }
    int latencyFrames() const override { return m_latencyFrames; }
    int padding() const override;
    std::uint8_t* acquire(int frames) override;
    AcquireFailure acquireFailure() const override;
    void release(int frames, bool silent) override;
    void setEvent(AudioEventSet* events, int index) override;
    void start() override;
    void stop() override;
    const std::string& deviceId() const override { return m_deviceId; }
    bool holdSilence() override;
    void resume() override;

    // The buffer event a played period sets.
    struct Event {
        AudioEventSet* events = nullptr;
        int index = -1;
        bool added = false; // anything but silence went into the mix
    };
    // Device side: adds up to frames of this stream, as floats in -1..1, to mix;
    // answers the buffer event to set (the device sets them all at once).
    // Nothing while stopped.
    Event playInto(float* mix, int frames);
    // Stopped, or its buffer still feeds the next period: no refill is asked
    // for before that period has played.
    bool isFull() const;

private:
    float sampleAt(const std::uint8_t* p) const;

    std::shared_ptr<SharedModeDevice> m_device;
    const int m_bufferFrames;
    const int m_latencyFrames;
    const int m_blockAlign;
    const std::string m_deviceId;
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_ring;
    std::vector<std::uint8_t> m_scratch;
    int m_readFrame = 0;
    int m_padding = 0;
    // Frames from the read position to the end of the last one written as
    // sound, not as silence: the rest of the padding is zeros, which add nothing.
    int m_audibleAhead = 0;
    int m_acquired = 0;
    bool m_holding = false; // acquired and not released yet
    bool m_inPlace = false; // the last acquire answered the ring itself
    AcquireFailure m_failure = AcquireFailure::None;
    const std::uint64_t m_generation; // of the device when the stream opened
    bool m_started = false;
    // Held: each played period is refilled with silence here, without an event.
    bool m_held = false;
    AudioEventSet* m_events = nullptr;
    int m_eventIndex = -1;
};

} // namespace vk::platform
