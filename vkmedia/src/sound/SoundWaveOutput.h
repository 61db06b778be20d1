#pragma once

// The sound output: 20 render streams on the default device of an audio
// endpoint, one per mixer voice, and the "vkmedia_drv" driver thread that
// refills a stream whenever its buffer event says a period has played. A
// change of the default device is answered by re-opening every stream on the
// next submission.
//   waveInitialize/waveTerminate: the sound manager's thread (polled)
//   waveSubmit: the voice's mixer thread; setActive/isBusy: voice hand-out

#include "platform/AudioEventSet.h"
#include "platform/IAudioEndpoint.h"
#include "sound/EndpointNotificationClient.h"
#include "sound/OutputStream.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vk::sound {

class SoundWaveOutput {
public:
    static constexpr int kStreamCount = 20;
    // How long driveOnce waits for an event by default; the driver thread
    // itself waits without a limit (a timer armed and cancelled every period
    // costs more than the fill), as its stop wakes it.
    static constexpr int kDriverWaitMs = 100;

    // endpoint empty: the one EndpointFactory chooses when initialising.
    explicit SoundWaveOutput(std::shared_ptr<platform::IAudioEndpoint> endpoint = nullptr);
    ~SoundWaveOutput();
    SoundWaveOutput(const SoundWaveOutput&) = delete;
    SoundWaveOutput& operator=(const SoundWaveOutput&) = delete;

    // Polled: 0 in progress, 1 done. Streams that fail to open stay closed.
    int waveInitialize();
    // Polled: 0 in progress, 1 done.
    int waveTerminate();
    // 1 accepted, 0 ring full, -10 no such stream.
    int waveSubmit(int stream, const std::int16_t* samples, int count);

    void setActive(int stream, bool active, int sourceRate);
    bool isBusy(int stream) const;
    bool isOpen(int stream) const;
    OutputStream& stream(int index) { return m_streams[static_cast<std::size_t>(index)]; }

    // One pass of the driver: waits for buffer events (at most waitMs; a
    // negative waitMs: until one comes or the driver is stopped) and fills
    // the signalled streams. The driver thread repeats it; tests call it.
    void driveOnce(int waitMs = kDriverWaitMs);
    bool driverRunning() const { return m_driver.joinable(); }

    // Told once after the fills of a driver pass, on the thread that drives:
    // bit k of the mask is set when stream k was filled, with its result at k.
    using FillResults = std::array<OutputStream::FillResult, kStreamCount>;
    using FillNotice = std::function<void(std::uint32_t, const FillResults&)>;
    // Told after a submission re-opened every stream, on the submitting thread.
    using ReopenNotice = std::function<void()>;
    // Set before the driver starts and before the first submission.
    void setNotices(FillNotice filled, ReopenNotice reopened);

private:
    void openAll();
    void closeAll();
    void runDriver();

    std::shared_ptr<platform::IAudioEndpoint> m_requested;
    std::shared_ptr<platform::IAudioEndpoint> m_endpoint;
    std::array<OutputStream, kStreamCount> m_streams;
    platform::AudioEventSet m_events;
    DefaultDeviceNote m_note;
    std::atomic_flag m_reopen = ATOMIC_FLAG_INIT;
    std::atomic<bool> m_stop { false };
    std::thread m_driver;
    FillNotice m_filled;
    ReopenNotice m_reopened;
    int m_initStep = 0;
    int m_termStep = 0;
};

} // namespace vk::sound
