#include "sound/WorkSignal.h"

namespace vk::sound {

WorkSignal& WorkSignal::instance()
{
    // Never destroyed: a sound handle let go during the process's exit still posts.
    static WorkSignal* signal = new WorkSignal();
    return *signal;
}

void WorkSignal::post()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_sequence;
    }
    m_posted.notify_all();
}

std::uint64_t WorkSignal::sequence() const
{
    std::lock_guard lock(m_mutex);
    return m_sequence;
}

bool WorkSignal::waitPost(std::uint64_t seen, Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    const auto posted = [&] { return m_sequence != seen; };
    // No deadline: a plain wait, as the largest time point overflows in the conversion.
    if (deadline == Clock::time_point::max()) {
        m_posted.wait(lock, posted);
        return true;
    }
    return m_posted.wait_until(lock, deadline, posted);
}

} // namespace vk::sound
