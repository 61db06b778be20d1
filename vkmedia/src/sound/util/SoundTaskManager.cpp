/*
 * Spreads a batch of work items over a few threads that sleep between batches. runAll posts the
 * start event of each worker; the workers pop items until the ring is empty, post done and sleep
 * again, and waitDone collects one done from each. The spin flag guards the ring and its indices.
 * Shutdown is a sequence of steps that advances as stop is called again.
 */
#include "sound/util/SoundTaskManager.h"

#include "sound/util/ThreadName.h"

#include <algorithm>

namespace vk::sound::util {

namespace {

SoundTaskManager* g_instance = nullptr;

} // namespace

SoundTaskManager* SoundTaskManager::createInstance()
{
    if (!g_instance)
        g_instance = new SoundTaskManager();
    return g_instance;
}

SoundTaskManager* SoundTaskManager::getInstance()
{
    return g_instance;
}

void SoundTaskManager::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

SoundTaskManager::~SoundTaskManager()
{
    // Destroying a std::thread that is still joinable would terminate the process, so this polls
    // until stop has joined them.
    while (stop() == 0)
        std::this_thread::yield();
}

int SoundTaskManager::start(int processors)
{
    if (m_threadCount.load() > 0)
        return 1;
    const int count = std::clamp(processors, 1, kMaxThreads);
    for (int k = 0; k < count; ++k) {
        Worker& worker = m_workers[static_cast<std::size_t>(k)];
        // After an earlier stop both flags are still true, so they are reset before the new thread
        // can read them.
        worker.stop.store(false);
        worker.ended.store(false);
        worker.thread = std::thread([this, &worker] { run(worker); });
    }
    m_threadCount.store(count, std::memory_order_release);
    return 1;
}

int SoundTaskManager::stop()
{
    switch (m_stopStep) {
    case 0:
        for (int k = 0; k < m_threadCount; ++k) {
            // The flag is set before the post: a worker woken first could find stop still false,
            // see an empty ring and sleep again for good.
            m_workers[static_cast<std::size_t>(k)].stop.store(true);
            m_workers[static_cast<std::size_t>(k)].start.post();
        }
        m_stopStep = 1;
        return 0;
    case 1:
        // Answers 0 instead of blocking while a worker is still busy with an item.
        for (int k = 0; k < m_threadCount; ++k)
            if (!m_workers[static_cast<std::size_t>(k)].ended.load())
                return 0;
        m_stopStep = 2;
        return 0;
    case 2:
        for (int k = 0; k < m_threadCount; ++k)
            if (m_workers[static_cast<std::size_t>(k)].thread.joinable())
                m_workers[static_cast<std::size_t>(k)].thread.join();
        m_threadCount.store(0);
        // Ready for a later start.
        m_stopStep = 0;
        return 1;
    default:
        return 0;
    }
}

void SoundTaskManager::lock()
{
    while (m_spin.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

void SoundTaskManager::unlock()
{
    m_spin.clear(std::memory_order_release);
}

bool SoundTaskManager::push(SoundTaskItem* item)
{
    lock();
    const auto next = static_cast<std::uint16_t>((m_write + 1) % kRingSize);
    // One slot stays free to tell a full ring from an empty one, so 1024 slots hold 1023 items:
    // with m_read 0 and m_write 1023, next is 0 and the push is refused.
    const bool full = next == m_read;
    if (!full) {
        m_ring[m_write] = item;
        m_write = next;
        ++m_count;
    }
    unlock();
    return !full;
}

SoundTaskItem* SoundTaskManager::pop()
{
    lock();
    SoundTaskItem* item = nullptr;
    if (m_read != m_write) {
        item = m_ring[m_read];
        m_read = static_cast<std::uint16_t>((m_read + 1) % kRingSize);
        --m_count;
    }
    unlock();
    return item;
}

void SoundTaskManager::runAll()
{
    for (int k = 0; k < m_threadCount; ++k)
        m_workers[static_cast<std::size_t>(k)].start.post();
}

void SoundTaskManager::waitDone()
{
    for (int k = 0; k < m_threadCount; ++k)
        m_workers[static_cast<std::size_t>(k)].done.wait();
}

void SoundTaskManager::run(Worker& worker)
{
    setCurrentThreadName("unknown");
    worker.start.wait();
    while (!worker.stop.load()) {
        SoundTaskItem* item = pop();
        if (!item) {
            // A worker gets here only after finishing its own last item, so once each has posted,
            // no item of the batch is still running.
            worker.done.post();
            worker.start.wait();
            continue;
        }
        try {
            // An entry without an executable counts as finished.
            item->result = item->executable ? item->executable->update() : 1;
        } catch (...) {
            // An item that throws has ended; the thread goes on with the batch.
            item->result = 1;
        }
    }
    worker.ended.store(true);
}

} // namespace vk::sound::util
