#pragma once

// One of the output's 20 render streams, serving one mixer voice: the
// endpoint stream, a ring of 8 entries already converted to the device format
// (full at 7), and the conversion from the mixer's 16-bit stereo.
//   queue: the voice's mixer thread; fill: the driver thread; open/close: the
//   output's start, stop and re-open; setActive/isBusy: voice hand-out
// Locks: the device mutex guards the endpoint stream and is held through a
// whole fill, open or close; the ring mutex guards the ring and the format.
// Close takes both, so a stream is never closed under a running fill.

#include "platform/AudioEventSet.h"
#include "platform/IAudioEndpoint.h"
#include "sound/EndpointNotificationClient.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vk::sound {

class OutputStream {
public:
    static constexpr int kRingEntries = 8;
    static constexpr int kRingFull = 7;

    OutputStream() = default;
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // 1 opened (or already open), else a negative code with a message.
    int open(int index, platform::IAudioEndpoint& endpoint, platform::AudioEventSet& events,
        DefaultDeviceNote& note);
    void close();

    // 1 accepted (or dropped: not open, unsupported format), 0 ring full.
    int queue(const std::int16_t* samples, int count);
    // What a fill changed for the stream's submitter.
    struct FillResult {
        bool freedEntry = false; // a ring entry was played out: a full ring has room again
        bool ringEmpty = false; // nothing is left in the ring
        bool changedAway = false; // the default device changed: the next submission re-opens
        int entries = 0; // left in the ring
    };
    // Moves ring contents into the endpoint's buffer; a ring that runs short
    // is padded with silence up to the stream's latency; silence when the ring
    // is empty. A stream with nothing left to play is then held silent by the
    // endpoint, where it can be: no buffer events, so no fills, until the next
    // queue wakes the driver, whose fill resumes it.
    FillResult fill();

    void setActive(bool active, int sourceRate);
    // Busy while not open, while the ring holds entries, else while active.
    bool isBusy() const;
    bool isOpen() const;
    int queuedEntries() const;
    // Whether the default device changed away from this stream's device.
    // Called by the submitting thread, never beside open or close of this
    // stream (the output serialises submissions and re-opens).
    bool deviceChangedAway() const;
    std::optional<platform::AudioFormat> format() const;

private:
    struct Entry {
        std::uint8_t* data = nullptr;
        int bytes = 0;
        int readOffset = 0;
    };

    void freeBuffers();
    // Converts n stereo values into entry e; false for a format it cannot write.
    bool convert(const std::int16_t* values, int n, Entry& e);

    int m_index = -1;
    mutable std::mutex m_deviceMutex;
    mutable std::mutex m_ringMutex;
    std::unique_ptr<platform::IAudioStream> m_stream;
    platform::IAudioEndpoint* m_endpoint = nullptr;
    std::unique_ptr<EndpointNotificationClient> m_notice;
    DefaultDeviceNote* m_note = nullptr;
    platform::AudioEventSet* m_events = nullptr;
    std::optional<platform::AudioFormat> m_format;
    int m_sourceRate = 0;
    bool m_opened = false;
    bool m_active = false;
    bool m_held = false; // the endpoint plays silence by itself (ring mutex)
    int m_entryCapacity = 0;
    std::int16_t* m_resample = nullptr;
    int m_resampleCapacity = 0;
    std::array<Entry, kRingEntries> m_ring {};
    std::uint16_t m_read = 0;
    std::uint16_t m_write = 0;
    std::uint16_t m_count = 0;
};

} // namespace vk::sound
