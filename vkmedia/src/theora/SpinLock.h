#pragma once

// A one-word lock for the short sections around frame-slot flags: 1 = free,
// taken by exchanging 0 in until the old value was not 0, released by storing
// 1. Meets the standard Lockable requirements, so std::lock_guard works.

#include <atomic>
#include <chrono>
#include <thread>

namespace vk::theora {

class SpinLock {
public:
    void lock()
    {
        while (m_word.exchange(0, std::memory_order_acquire) == 0)
            std::this_thread::yield();
    }
    // Sleeps 1 ms between attempts: for holders that may keep it a while.
    void lockSleeping()
    {
        while (m_word.exchange(0, std::memory_order_acquire) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool try_lock() { return m_word.exchange(0, std::memory_order_acquire) != 0; }
    void unlock() { m_word.store(1, std::memory_order_release); }

private:
    std::atomic<int> m_word { 1 };
};

} // namespace vk::theora
