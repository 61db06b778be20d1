#pragma once

// The ALSA back end: one PCM (16-bit stereo at 48000 Hz, non-blocking) on a
// named device, "default" for the desktop's sound. Its device thread sums the
// streams a period at a time by the wall clock, as the system mixer would,
// and writes each sum to the PCM. The PCM's buffer (80 ms) absorbs the
// difference between its clock and ours; a PCM that stalls drops periods
// instead of stopping the streams, so sounds still end.

#include "platform/SharedModeEndpoint.h"

#include <atomic>
#include <memory>
#include <thread>

struct _snd_pcm;

namespace vk::platform {

class AlsaEndpoint final : public SharedModeEndpoint {
public:
    static constexpr int kRate = 48000;

    // An endpoint on the PCM named name, or empty when it cannot be opened.
    static std::shared_ptr<AlsaEndpoint> open(const char* name);

    AlsaEndpoint(_snd_pcm* pcm, int periodFrames, const char* name);
    ~AlsaEndpoint() override;
    AlsaEndpoint(const AlsaEndpoint&) = delete;
    AlsaEndpoint& operator=(const AlsaEndpoint&) = delete;

    long long framesWritten() const { return m_written.load(); }

private:
    void run();

    _snd_pcm* m_pcm;
    std::atomic<bool> m_stop { false };
    std::atomic<long long> m_written { 0 };
    std::thread m_thread;
};

} // namespace vk::platform
