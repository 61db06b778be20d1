#pragma once

// A counting event: post adds one and wakes one waiter; wait blocks until the
// count is positive and takes one. Stands in for the Win32 event objects the
// task pool and the file thread wait on.

#include <condition_variable>
#include <mutex>

namespace vk::sound::util {

class CountingEvent {
public:
    void post();
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_count = 0;
};

} // namespace vk::sound::util
