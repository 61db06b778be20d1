#pragma once

// What the ALSA device thread does with each mixed period: the PCM is
// non-blocking, so a write may take part of what it is given, or nothing
// (-EAGAIN). The writer keeps what the PCM did not take and offers it first
// next time, so no frame is dropped for a full buffer; only when more than
// keepFrames wait (a PCM that stalls) are the oldest dropped, so that sounds
// still end by the clock. An under-run (-EPIPE), a suspend (-ESTRPIPE) or an
// interrupted write is recovered with the PCM's recover; a PCM that has
// vanished (-ENODEV) is reported to the caller, which re-opens the device.
//   device thread only

#include <cstdint>
#include <vector>

namespace vk::platform {

// The two calls the writer makes of a PCM (snd_pcm_writei and snd_pcm_recover).
class IPcm {
public:
    virtual ~IPcm() = default;
    // Frames taken, or a negative errno.
    virtual long write(const std::uint8_t* frames, long count) = 0;
    // 0 once the PCM can be written again, else a negative errno.
    virtual int recover(int error) = 0;
};

class PcmPeriodWriter {
public:
    enum class Outcome {
        Written, // every waiting frame went to the PCM
        Busy, // the PCM is full; the rest waits
        DeviceGone, // the PCM has vanished; the waiting frames are dropped
        Failed, // another error; the rest waits
    };
    // A recovery that does not make the PCM writable again is not retried in the same push.
    static constexpr int kRecoveriesPerPush = 2;

    PcmPeriodWriter(int blockAlign, int keepFrames);

    // Adds count frames after those waiting, then writes what the PCM takes.
    Outcome push(IPcm& pcm, const std::uint8_t* frames, int count);
    // Drops what waits (a new PCM starts empty).
    void clear() { m_waiting.clear(); }

    int waitingFrames() const
    {
        return static_cast<int>(m_waiting.size() / static_cast<std::size_t>(m_blockAlign));
    }
    long long writtenFrames() const { return m_written; }
    long long droppedFrames() const { return m_dropped; }
    int recoveries() const { return m_recoveries; }

private:
    const int m_blockAlign;
    const int m_keepFrames;
    std::vector<std::uint8_t> m_waiting;
    long long m_written = 0;
    long long m_dropped = 0;
    int m_recoveries = 0;
};

} // namespace vk::platform
