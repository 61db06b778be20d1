#pragma once

// The task pool that advances sound objects in parallel: up to 3 threads
// named "unknown" drain a ring of 1024 work items. The work thread runs one
// batch at a time:
//   push every item, runAll(), waitDone()   -- then every item has run.
// push and the task threads share the ring under a spin flag; start, stop,
// runAll and waitDone belong to the one thread that drives batches.

#include "sound/util/CountingEvent.h"
#include "sound/util/ISoundTaskExecutable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace vk::sound::util {

class SoundTaskManager {
public:
    static constexpr int kRingSize = 1024;
    static constexpr int kMaxWorkers = 16;
    static constexpr int kMaxThreads = 3;

    // The process-wide pool (made by the first sound engine).
    static SoundTaskManager* createInstance();
    static SoundTaskManager* getInstance();
    static void releaseInstance();

    SoundTaskManager() = default;
    ~SoundTaskManager();
    SoundTaskManager(const SoundTaskManager&) = delete;
    SoundTaskManager& operator=(const SoundTaskManager&) = delete;

    // Starts min(processors, 3) task threads (at least 1); answers 1.
    int start(int processors);
    // Polled: 0 while stopping, 1 once every task thread has ended and been joined.
    int stop();
    // Read by the work thread while the sound manager's thread starts the pool.
    int threadCount() const { return m_threadCount.load(std::memory_order_acquire); }

    // Adds an item to the ring; false when the ring is full and the item was dropped.
    bool push(SoundTaskItem* item);
    // Wakes every task thread to drain the ring.
    void runAll();
    // Waits until every task thread has found the ring empty after runAll.
    void waitDone();

private:
    struct Worker {
        CountingEvent start;
        CountingEvent done;
        std::atomic<bool> stop { false };
        std::atomic<bool> ended { false };
        std::thread thread;
    };

    void run(Worker& worker);
    SoundTaskItem* pop();
    void lock();
    void unlock();

    std::array<SoundTaskItem*, kRingSize> m_ring {};
    std::uint16_t m_read = 0;
    std::uint16_t m_write = 0;
    std::uint16_t m_count = 0;
    std::atomic_flag m_spin = ATOMIC_FLAG_INIT;
    std::array<Worker, kMaxWorkers> m_workers;
    std::atomic<int> m_threadCount { 0 };
    int m_stopStep = 0;
};

} // namespace vk::sound::util
