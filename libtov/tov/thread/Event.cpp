#include "tov/thread/Event.h"

#include <chrono>

namespace tov::thread {

void Event::set()
{
    std::lock_guard lock(m_mutex);
    m_flag = true;
    // Every waiter must see a manual-reset flag, not only one of them.
    m_changed.notify_all();
}

void Event::reset()
{
    std::lock_guard lock(m_mutex);
    m_flag = false;
}

bool Event::isSet() const
{
    std::lock_guard lock(m_mutex);
    return m_flag;
}

void Event::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_flag; });
}

bool Event::waitFor(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    if (milliseconds <= 0)
        return !m_flag;
    return !m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_flag; });
}

} // namespace tov::thread
