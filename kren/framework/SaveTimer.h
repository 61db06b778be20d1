#pragma once

// The settings store's timed save: a burst of changes is written once, at the
// first tick at least 500 ms after the last change of the burst. The clock is
// handed in so that tests can step it.
//
// Threads: markDirty comes from the update and the window threads, takeDue
// and clear from whichever thread saves; all three take one lock.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace kren::framework {

class SaveTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    static constexpr std::chrono::milliseconds kDelay { 500 };

    explicit SaveTimer(Now now = &Clock::now)
        : m_now(std::move(now))
    {
    }

    // The settings changed now; moves a running timer forward.
    void markDirty()
    {
        const Clock::time_point at = m_now();
        std::lock_guard lock(m_mutex);
        m_dirtySince = at;
    }
    // True once, when the last change is at least kDelay old; the timer is
    // then clean again.
    bool takeDue()
    {
        const Clock::time_point at = m_now();
        std::lock_guard lock(m_mutex);
        if (!m_dirtySince || at - *m_dirtySince < kDelay)
            return false;
        m_dirtySince.reset();
        return true;
    }
    // A save started for another reason: the pending one is no longer due.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_dirtySince.reset();
    }
    bool isDirty() const
    {
        std::lock_guard lock(m_mutex);
        return m_dirtySince.has_value();
    }

private:
    Now m_now;
    mutable std::mutex m_mutex;
    std::optional<Clock::time_point> m_dirtySince; // empty while clean
};

} // namespace kren::framework
