/*
 * Drives the output streams from two sides: waveSubmit queues samples on a stream from the
 * caller's thread, while the driver thread waits for buffer events and fills the signalled
 * streams. Start and end are small state machines, advanced by one step per call until they answer
 * 1. Starting picks the endpoint, opens the streams and then starts the driver; ending stops the
 * driver first, then closes the streams and lets the endpoint go.
 */
#include "sound/SoundWaveOutput.h"

#include "platform/EndpointFactory.h"
#include "sound/util/ThreadName.h"

namespace vk::sound {

SoundWaveOutput::SoundWaveOutput(std::shared_ptr<platform::IAudioEndpoint> endpoint)
    : m_requested(std::move(endpoint))
{
}

SoundWaveOutput::~SoundWaveOutput()
{
    // Begins again at step 0, so that the whole sequence runs wherever earlier polling had
    // stopped.
    m_termStep = 0;
    while (waveTerminate() == 0) { }
}

void SoundWaveOutput::openAll()
{
    for (int i = 0; i < kStreamCount; ++i)
        if (m_streams[static_cast<std::size_t>(i)].open(i, *m_endpoint, m_events, m_note) < 0)
            m_streams[static_cast<std::size_t>(i)].close();
}

void SoundWaveOutput::closeAll()
{
    for (OutputStream& s : m_streams)
        s.close();
}

int SoundWaveOutput::waveInitialize()
{
    switch (m_initStep) {
    case 0:
        m_endpoint = m_requested ? m_requested : platform::EndpointFactory::create();
        m_initStep = 1;
        return 0;
    case 1:
        openAll();
        m_initStep = 2;
        return 0;
    case 2:
        // Cleared before the thread starts: a flag left set by an earlier termination would end
        // runDriver at once.
        m_stop.store(false);
        if (!m_driver.joinable())
            m_driver = std::thread([this] { runDriver(); });
        m_initStep = 3;
        return 0;
    default:
        m_initStep = 0;
        return 1;
    }
}

int SoundWaveOutput::waveTerminate()
{
    switch (m_termStep) {
    case 0:
        // Set before the wake, so that the woken driver finds it; the driver waits without a
        // limit, and the join of step 1 needs it to end.
        m_stop.store(true);
        m_events.wake();
        m_termStep = 1;
        return 0;
    case 1:
        // Only a driver that was started is waited for; the wake of step 0 ends its wait.
        if (m_driver.joinable())
            m_driver.join();
        m_termStep = 2;
        return 0;
    case 2:
        closeAll();
        m_termStep = 3;
        return 0;
    case 3:
        m_endpoint.reset();
        m_initStep = 0;
        m_termStep = 4;
        return 0;
    default:
        m_termStep = 0;
        return 1;
    }
}

void SoundWaveOutput::runDriver()
{
    util::setCurrentThreadName("vkmedia_drv");
    while (!m_stop.load())
        driveOnce(-1);
}

void SoundWaveOutput::driveOnce(int waitMs)
{
    // Every stream's event is waited for, whichever opened, whenever.
    const std::uint32_t bits = m_events.waitAny(waitMs);
    if (m_stop.load())
        return;
    // Bits 0b101, for example, fill streams 0 and 2, and the notice gets the mask 5.
    std::uint32_t filled = 0;
    FillResults results {};
    for (int k = 0; k < kStreamCount; ++k) {
        if (!(bits & (1u << k)))
            continue;
        results[static_cast<std::size_t>(k)] = m_streams[static_cast<std::size_t>(k)].fill();
        filled |= 1u << k;
    }
    if (m_filled && filled != 0)
        m_filled(filled, results);
}

void SoundWaveOutput::setNotices(FillNotice filled, ReopenNotice reopened)
{
    m_filled = std::move(filled);
    m_reopened = std::move(reopened);
}

int SoundWaveOutput::waveSubmit(int stream, const std::int16_t* samples, int count)
{
    if (stream < 0 || stream >= kStreamCount)
        return -10;
    // Lets one submitting thread at a time check for a device change and re-open the streams.
    while (m_reopen.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    bool reopened = false;
    if (m_endpoint && m_streams[static_cast<std::size_t>(stream)].deviceChangedAway()) {
        closeAll();
        openAll();
        reopened = true;
    }
    // Released before the notice below, which would otherwise spin forever if it submitted again
    // on this thread.
    m_reopen.clear(std::memory_order_release);
    const int r = m_streams[static_cast<std::size_t>(stream)].queue(samples, count);
    // Every ring is empty now: hand-overs refused on other streams can go through.
    if (reopened && m_reopened)
        m_reopened();
    return r;
}

void SoundWaveOutput::setActive(int stream, bool active, int sourceRate)
{
    if (stream >= 0 && stream < kStreamCount)
        m_streams[static_cast<std::size_t>(stream)].setActive(active, sourceRate);
}

bool SoundWaveOutput::isBusy(int stream) const
{
    // An index out of range counts as busy here, yet as not open in isOpen.
    return stream < 0 || stream >= kStreamCount || m_streams[static_cast<std::size_t>(stream)].isBusy();
}

bool SoundWaveOutput::isOpen(int stream) const
{
    return stream >= 0 && stream < kStreamCount && m_streams[static_cast<std::size_t>(stream)].isOpen();
}

} // namespace vk::sound
