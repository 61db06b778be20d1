#pragma once

// The buffer events of up to 32 render streams in one waitable set: a back
// end sets a stream's bit when a period has played; the driver thread waits
// for any bit with a time limit and takes every set bit at once (auto-reset).
//   setters: back-end device threads, tests; waiter: the driver thread

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vk::platform {

class AudioEventSet {
public:
    void set(int index);
    // Sets several bits with one wake-up of the waiter.
    void setMask(std::uint32_t bits);
    // Wakes the waiter without setting a bit (used to stop it).
    void wake();
    // The set bits, cleared on return; 0 when timeoutMs passed or wake was
    // called. A negative timeoutMs waits without a limit.
    std::uint32_t waitAny(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_bits = 0;
    bool m_woken = false;
};

} // namespace vk::platform
