/*
 * Plays the shared device only when advance is called, and appends every mixed chunk to a byte
 * buffer that takeCaptured empties. An open first passes two controls, a limit and a countdown of
 * failures, and then goes to the base class. m_mutex guards the controls, the open counter and the
 * captured bytes, but not m_period, so advance must run on one thread at a time.
 */
#include "platform/MemoryEndpoint.h"

#include <algorithm>

namespace vk::platform {

MemoryEndpoint::MemoryEndpoint(const AudioFormat& format, int periodFrames, std::string deviceId)
    : SharedModeEndpoint(format, periodFrames, std::move(deviceId))
{
}

std::unique_ptr<IAudioStream> MemoryEndpoint::openStream(const AudioFormat& format)
{
    {
        std::lock_guard lock(m_mutex);
        // Checked before the countdown, so an open refused by the limit leaves m_failNext as it
        // was.
        if (m_openLimit == 0)
            return nullptr;
        if (m_failNext > 0) {
            --m_failNext;
            return nullptr;
        }
    }
    auto stream = SharedModeEndpoint::openStream(format);
    if (stream) {
        // Only an open that gave a stream is counted and uses up the limit; a negative limit is
        // never changed.
        std::lock_guard lock(m_mutex);
        ++m_opens;
        if (m_openLimit > 0)
            --m_openLimit;
    }
    return stream;
}

void MemoryEndpoint::setOpenLimit(int limit)
{
    std::lock_guard lock(m_mutex);
    m_openLimit = limit;
}

void MemoryEndpoint::failNextOpens(int count)
{
    std::lock_guard lock(m_mutex);
    m_failNext = count;
}

int MemoryEndpoint::openCount() const
{
    std::lock_guard lock(m_mutex);
    return m_opens;
}

void MemoryEndpoint::advance(int frames)
{
    const int blockAlign = device().format().blockAlign;
    const int period = device().periodFrames();
    while (frames > 0) {
        // With a period of 441, advance(1000) makes three plays of 441, 441 and 118 frames, so
        // buffer events come between them.
        const int n = std::min(frames, period);
        m_period.resize(static_cast<std::size_t>(n) * blockAlign);
        device().play(n, m_period.data());
        {
            std::lock_guard lock(m_mutex);
            m_captured.insert(m_captured.end(), m_period.begin(), m_period.end());
        }
        frames -= n;
    }
}

std::vector<std::uint8_t> MemoryEndpoint::takeCaptured()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> out;
    out.swap(m_captured);
    return out;
}

std::size_t MemoryEndpoint::capturedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_captured.size();
}

} // namespace vk::platform
