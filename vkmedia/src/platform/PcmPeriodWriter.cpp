/*
 * Queues device frames as bytes and offers them to the PCM oldest first. Each push appends, trims
 * the backlog to m_keepFrames, then writes until the queue is empty or the PCM takes no more, and
 * the outcome tells the caller what became of the rest. After Busy or Failed the remainder stays
 * queued for the next push.
 */
#include "platform/PcmPeriodWriter.h"

#include <algorithm>
#include <cerrno>

namespace vk::platform {

PcmPeriodWriter::PcmPeriodWriter(int blockAlign, int keepFrames)
    : m_blockAlign(std::max(blockAlign, 1))
    , m_keepFrames(std::max(keepFrames, 1))
{
}

PcmPeriodWriter::Outcome PcmPeriodWriter::push(IPcm& pcm, const std::uint8_t* frames, int count)
{
    // Null frames or a count of 0 add nothing, but the push still retries what waits.
    if (frames && count > 0)
        m_waiting.insert(m_waiting.end(), frames, frames + static_cast<std::size_t>(count) * m_blockAlign);
    // With a limit of 1000, 900 frames waiting and 441 added, the oldest 341 go and count as
    // dropped.
    if (const int over = waitingFrames() - m_keepFrames; over > 0) {
        m_waiting.erase(
            m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(over) * m_blockAlign);
        m_dropped += over;
    }
    int recoveries = 0;
    while (!m_waiting.empty()) {
        const long n = pcm.write(m_waiting.data(), waitingFrames());
        if (n > 0) {
            // Held to what was offered, so the erase cannot run past the end of the queue.
            const long taken = std::min<long>(n, waitingFrames());
            m_waiting.erase(m_waiting.begin(), m_waiting.begin() + taken * m_blockAlign);
            m_written += taken;
            continue;
        }
        if (n == 0 || n == -EAGAIN)
            return Outcome::Busy;
        if (n == -ENODEV) {
            m_dropped += waitingFrames();
            m_waiting.clear();
            return Outcome::DeviceGone;
        }
        // Once this push has used its recoveries, the same errors fall through to Failed with the
        // frames kept.
        if ((n == -EPIPE || n == -ESTRPIPE || n == -EINTR) && recoveries < kRecoveriesPerPush) {
            ++recoveries;
            ++m_recoveries;
            const int r = pcm.recover(static_cast<int>(n));
            if (r == -ENODEV) {
                m_dropped += waitingFrames();
                m_waiting.clear();
                return Outcome::DeviceGone;
            }
            if (r == 0)
                continue;
            return r == -EAGAIN ? Outcome::Busy : Outcome::Failed;
        }
        return Outcome::Failed;
    }
    return Outcome::Written;
}

} // namespace vk::platform
