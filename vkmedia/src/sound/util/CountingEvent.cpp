/*
 * Keeps posts in a count guarded by the mutex, so one made before the wait is not lost.
 */
#include "sound/util/CountingEvent.h"

namespace vk::sound::util {

void CountingEvent::post()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
    }
    m_changed.notify_one();
}

void CountingEvent::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

} // namespace vk::sound::util
