#pragma once

// The ALSA back end: one PCM (16-bit stereo at 48000 Hz, non-blocking) on a
// named device, "default" for the desktop's sound. Its device thread sums the
// streams a period at a time by the wall clock, as the system mixer would,
// and hands each sum to a PcmPeriodWriter, which writes what the PCM takes,
// keeps the rest for the next write and recovers from under-runs. A PCM that
// stalls drops the oldest kept periods instead of stopping the streams, so
// sounds still end. A PCM that vanishes (-ENODEV) is closed, the streams open
// on it fail their acquires (device invalidated), and the thread re-opens the
// device every kReopenInterval; once it is back the default device changes
// (a new id) and every notice is told, so the output re-opens its streams.
//
// ALSA's library would print its own error lines on standard error (eight of
// them when there is no sound card); they are kept quiet, since every failure
// is also a result here, which the endpoint factory reports in one line.

#include "platform/PcmPeriodWriter.h"
#include "platform/SharedModeEndpoint.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct _snd_pcm;

namespace vk::platform {

// A PCM opened by name with the back end's parameters.
class AlsaPcm final : public IPcm {
public:
    // Empty when the device cannot be opened; periodFrames receives its period
    // and error ALSA's (negative) error code of a failed open.
    static std::unique_ptr<AlsaPcm> open(const char* name, int* periodFrames = nullptr, int* error = nullptr);
    explicit AlsaPcm(_snd_pcm* pcm);
    ~AlsaPcm() override;
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    long write(const std::uint8_t* frames, long count) override;
    int recover(int error) override;

private:
    _snd_pcm* m_pcm;
};

class AlsaEndpoint final : public SharedModeEndpoint {
public:
    static constexpr int kRate = 48000;
    static constexpr std::chrono::milliseconds kReopenInterval { 200 };
    // Periods the writer keeps for a PCM that takes less than it is given.
    static constexpr int kKeptPeriods = 4;
    using PcmOpener = std::function<std::unique_ptr<IPcm>()>;

    // An endpoint on the PCM named name, or empty when it cannot be opened
    // (error then receives ALSA's error code).
    static std::shared_ptr<AlsaEndpoint> open(const char* name, int* error = nullptr);

    AlsaEndpoint(_snd_pcm* pcm, int periodFrames, const char* name);
    // Over any PCM: reopen is called (on the device thread) after the PCM vanished.
    AlsaEndpoint(std::unique_ptr<IPcm> pcm, PcmOpener reopen, int periodFrames, std::string name);
    ~AlsaEndpoint() override;
    AlsaEndpoint(const AlsaEndpoint&) = delete;
    AlsaEndpoint& operator=(const AlsaEndpoint&) = delete;

    long long framesWritten() const { return m_written.load(); }
    // Times the device came back after it vanished.
    int reopenCount() const { return m_reopens.load(); }

private:
    void run();

    std::unique_ptr<IPcm> m_pcm; // device thread (and the destructor after it)
    PcmOpener m_reopen;
    const std::string m_name;
    std::atomic<bool> m_stop { false };
    std::atomic<long long> m_written { 0 };
    std::atomic<int> m_reopens { 0 };
    std::thread m_thread;
};

} // namespace vk::platform
