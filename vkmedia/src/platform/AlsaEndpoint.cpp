#include "platform/AlsaEndpoint.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace vk::platform {

namespace {

constexpr unsigned kLatencyUs = 80000;

} // namespace

std::shared_ptr<AlsaEndpoint> AlsaEndpoint::open(const char* name)
{
    if (!name || !*name)
        return nullptr;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kRate, 1, kLatencyUs)
        < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (snd_pcm_get_params(pcm, &buffer, &period) < 0 || period == 0 || period > 65536)
        period = kRate / 100;
    return std::make_shared<AlsaEndpoint>(pcm, static_cast<int>(period), name);
}

AlsaEndpoint::AlsaEndpoint(_snd_pcm* pcm, int periodFrames, const char* name)
    : SharedModeEndpoint(
        AudioFormat::make(kFormatPcm, 2, kRate, 16), periodFrames, std::string("alsa:") + name)
    , m_pcm(pcm)
    , m_thread([this] { run(); })
{
}

AlsaEndpoint::~AlsaEndpoint()
{
    m_stop.store(true);
    m_thread.join();
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
}

void AlsaEndpoint::run()
{
    using Clock = std::chrono::steady_clock;
    const int period = device().periodFrames();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(period) * device().format().blockAlign);
    const auto start = Clock::now();
    long long played = 0;
    // The streams play by the wall clock; the PCM takes what it has room for.
    // A device that stalls (or never started) then costs frames, not time.
    while (!m_stop.load()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        const long long due = elapsed.count() * kRate / 1000000;
        while (due - played >= period && !m_stop.load()) {
            device().play(period, buffer.data());
            played += period;
            snd_pcm_sframes_t n
                = snd_pcm_writei(m_pcm, buffer.data(), static_cast<snd_pcm_uframes_t>(period));
            if (n == -EPIPE || n == -ESTRPIPE || n == -EINTR)
                n = snd_pcm_recover(m_pcm, static_cast<int>(n), 1);
            if (n > 0)
                m_written.fetch_add(n);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace vk::platform
