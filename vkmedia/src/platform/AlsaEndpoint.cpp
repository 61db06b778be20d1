/*
 * Opens an ALSA PCM and feeds it the mix of the shared-mode device from one thread, paced by the
 * steady clock. Both open functions report failure as a null result and an error code. Once
 * constructed, run mixes each period that has come due and pushes it through the writer; losing
 * the PCM stops the pushing, not the mixing. Other threads see its progress through atomics.
 */
#include "platform/AlsaEndpoint.h"

#include "sound/util/ThreadName.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace vk::platform {

namespace {

constexpr unsigned kLatencyUs = 80000;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

// Process-wide in ALSA; set before the first call that may complain.
void quietAlsaErrors()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(ignoreAlsaError); });
}

} // namespace

std::unique_ptr<AlsaPcm> AlsaPcm::open(const char* name, int* periodFrames, int* error)
{
    if (!name || !*name) {
        if (error)
            *error = -EINVAL;
        return nullptr;
    }
    quietAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    int result = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result < 0) {
        if (error)
            *error = result;
        return nullptr;
    }
    // The 1 lets ALSA resample when the hardware does not run at kRate; 80000 microseconds at
    // 48000 Hz asks for about 3840 frames of buffer.
    result = snd_pcm_set_params(
        pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, AlsaEndpoint::kRate, 1, kLatencyUs);
    if (result < 0) {
        snd_pcm_close(pcm);
        if (error)
            *error = result;
        return nullptr;
    }
    if (periodFrames) {
        snd_pcm_uframes_t buffer = 0;
        snd_pcm_uframes_t period = 0;
        // An unusable period becomes 48000 / 100 = 480 frames, 10 ms. run needs it positive, or
        // its catch-up loop would not end.
        if (snd_pcm_get_params(pcm, &buffer, &period) < 0 || period == 0 || period > 65536)
            period = AlsaEndpoint::kRate / 100;
        *periodFrames = static_cast<int>(period);
    }
    return std::make_unique<AlsaPcm>(pcm);
}

AlsaPcm::AlsaPcm(_snd_pcm* pcm)
    : m_pcm(pcm)
{
}

AlsaPcm::~AlsaPcm()
{
    if (m_pcm) {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
    }
}

long AlsaPcm::write(const std::uint8_t* frames, long count)
{
    // Gives the frames taken, which can be fewer than count, or a negative error such as -EAGAIN
    // when the non-blocking buffer is full.
    return static_cast<long>(snd_pcm_writei(m_pcm, frames, static_cast<snd_pcm_uframes_t>(count)));
}

int AlsaPcm::recover(int error)
{
    return snd_pcm_recover(m_pcm, error, 1);
}

std::shared_ptr<AlsaEndpoint> AlsaEndpoint::open(const char* name, int* error)
{
    int period = 0;
    std::unique_ptr<AlsaPcm> pcm = AlsaPcm::open(name, &period, error);
    if (!pcm)
        return nullptr;
    // Copied for the re-open, which runs later on the device thread, when the caller's name may be
    // gone.
    std::string device(name);
    return std::make_shared<AlsaEndpoint>(
        std::move(pcm), [device] { return std::unique_ptr<IPcm>(AlsaPcm::open(device.c_str())); }, period,
        device);
}

AlsaEndpoint::AlsaEndpoint(_snd_pcm* pcm, int periodFrames, const char* name)
    : AlsaEndpoint(
        std::make_unique<AlsaPcm>(pcm),
        [device = std::string(name ? name : "")] {
            return std::unique_ptr<IPcm>(AlsaPcm::open(device.c_str()));
        },
        periodFrames, name ? name : "")
{
}

// m_thread is declared last, so run starts after the members it reads have been built.
AlsaEndpoint::AlsaEndpoint(std::unique_ptr<IPcm> pcm, PcmOpener reopen, int periodFrames, std::string name)
    : SharedModeEndpoint(AudioFormat::make(kFormatPcm, 2, kRate, 16), periodFrames, "alsa:" + name)
    , m_pcm(std::move(pcm))
    , m_reopen(std::move(reopen))
    , m_name(std::move(name))
    , m_thread([this] { run(); })
{
}

AlsaEndpoint::~AlsaEndpoint()
{
    // The thread uses the members until it ends, so it is joined before they are destroyed.
    m_stop.store(true);
    m_thread.join();
}

void AlsaEndpoint::run()
{
    sound::util::setCurrentThreadName("vkmedia_alsa");
    using Clock = std::chrono::steady_clock;
    const int period = device().periodFrames();
    const int blockAlign = device().format().blockAlign;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(period) * blockAlign);
    PcmPeriodWriter writer(blockAlign, kKeptPeriods * period);
    const auto start = Clock::now();
    auto nextReopen = start;
    long long played = 0;
    // The streams play by the wall clock, with or without a PCM to take the sum.
    while (!m_stop.load()) {
        const auto now = Clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
        // 25 ms gives 1200 frames: with a period of 480 two periods are played and 240 frames wait
        // for a later pass. Counting from start keeps rounding errors from adding up.
        const long long due = elapsed.count() * kRate / 1000000;
        while (due - played >= period && !m_stop.load()) {
            device().play(period, buffer.data());
            played += period;
            if (!m_pcm)
                continue;
            const PcmPeriodWriter::Outcome outcome = writer.push(*m_pcm, buffer.data(), period);
            m_written.store(writer.writtenFrames());
            if (outcome == PcmPeriodWriter::Outcome::DeviceGone) {
                m_pcm.reset();
                // The streams learn of the loss at their next acquire. Setting nextReopen to now
                // lets the first attempt follow in this same pass.
                device().invalidateStreams();
                nextReopen = Clock::now();
            }
        }
        if (!m_pcm && m_reopen && Clock::now() >= nextReopen) {
            // Set before the attempt, so a failed open also waits out the interval.
            nextReopen = Clock::now() + kReopenInterval;
            if ((m_pcm = m_reopen())) {
                writer.clear();
                const int reopens = m_reopens.fetch_add(1) + 1;
                // A new id: the output compares ids to know its streams are stale.
                device().changeDefaultDevice("alsa:" + m_name + "#" + std::to_string(reopens + 1));
            }
        }
        // Until the next period is due (rounded up, so it is due on waking), or the next re-open.
        auto wake = start + std::chrono::microseconds(((played + period) * 1000000 + kRate - 1) / kRate);
        // With a period of 1024 the first wake is at 21334 microseconds; at 21333 just 1023 frames
        // would be due and the loop would pass once for nothing.
        if (!m_pcm && m_reopen)
            wake = std::min(wake, nextReopen);
        std::this_thread::sleep_until(wake);
    }
}

} // namespace vk::platform
