#pragma once
// An auto-reset waitable event: `set` wakes one waiter, and a successful wait
// clears the flag again. Couples the frame thread and the window thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zek::util {

class Signal {
public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void set();
    // Waits until set, then clears.
    void wait();
    // Waits until set or until `milliseconds` have passed (not at all for 0 or
    // less); answers whether it was set, and clears it either way.
    bool timedWait(int32_t milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

} // namespace zek::util
