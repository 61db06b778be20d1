#pragma once

// What wakes the "vkmedia_work" thread between passes. Every change that can
// give a waiting sound object something to do posts here: a command (play,
// stop, release, a volume fade, suspend and resume), a new object, room on a
// voice, a voice that drained or became free, a finished load, the task pool
// starting, pause off, a reset or stop request. The work thread sleeps until a
// post or until the nearest time-based deadline of its objects.
//   post: any thread; waitPost and passDone: the work thread; passes: tests

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vk::sound {

class WorkSignal {
public:
    using Clock = std::chrono::steady_clock;

    // One per process, as there is one engine at a time.
    static WorkSignal& instance();

    void post();
    // Posts so far; a wait for posts after this value misses none.
    std::uint64_t sequence() const;
    // Waits until a post after seen or until the deadline (max: none); true when one came.
    bool waitPost(std::uint64_t seen, Clock::time_point deadline);

    // Completed work passes, for tests that wait for a pass to have run.
    void passDone() { m_passes.fetch_add(1); }
    std::uint64_t passes() const { return m_passes.load(); }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::uint64_t m_sequence = 0;
    std::atomic<std::uint64_t> m_passes { 0 };
};

} // namespace vk::sound
