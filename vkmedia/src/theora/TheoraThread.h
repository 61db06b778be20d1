#pragma once

// A worker thread of the video player: a standard thread running run() until
// stop() is called. stop() wakes a sleeping run() at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vk::theora {

class TheoraThread {
public:
    explicit TheoraThread(std::string name);
    // Stops and joins the thread if it still runs.
    virtual ~TheoraThread();
    TheoraThread(const TheoraThread&) = delete;
    TheoraThread& operator=(const TheoraThread&) = delete;

    void start();
    // Clears the running flag, wakes the thread and joins it.
    void stop();
    bool isRunning() const { return m_running.load(); }
    const std::string& name() const { return m_name; }

protected:
    virtual void run() = 0;
    // Sleeps up to d; returns at once when stop() was called.
    void pause(std::chrono::milliseconds d);

private:
    std::thread m_thread;
    std::string m_name;
    std::atomic<bool> m_running { false };
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
};

} // namespace vk::theora
