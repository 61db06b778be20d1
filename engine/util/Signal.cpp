/*
 * A flag that wakes one waiter and is cleared by it; several calls to set before a wait count as
 * one.
 */
#include "engine/util/Signal.h"

#include <chrono>

namespace zek::util {

void Signal::set()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_one();
}

void Signal::wait()
{
    std::unique_lock lock(m_mutex);
    m_condition.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

bool Signal::timedWait(int32_t milliseconds)
{
    std::unique_lock lock(m_mutex);
    // Zero or less only polls the flag. The fixed deadline keeps spurious wake-ups from
    // lengthening the wait.
    if (milliseconds > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        m_condition.wait_until(lock, deadline, [this] { return m_signalled; });
    }
    const bool result = m_signalled;
    m_signalled = false;
    return result;
}

} // namespace zek::util
