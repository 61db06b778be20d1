#pragma once

// A manual-reset waitable flag: once set it stays set until `reset`.

#include <condition_variable>
#include <mutex>

namespace tov::thread {

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Blocks until the flag is set (at once when it already is).
    void wait();
    // Blocks until the flag is set or `milliseconds` have passed. True when the time
    // ran out with the flag still clear, false when it is set. 0 or less never blocks.
    bool waitFor(int milliseconds);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_flag = false;
};

} // namespace tov::thread
