#include "theora/TheoraThread.h"

namespace vk::theora {

TheoraThread::TheoraThread(std::string name)
    : m_name(std::move(name))
{
}

TheoraThread::~TheoraThread()
{
    // A derived run() must not outlive its object: derived classes stop in
    // their own destructor; this only catches a thread that was never stopped.
    if (m_thread.joinable()) {
        m_running.store(false);
        m_wake.notify_all();
        m_thread.join();
    }
}

void TheoraThread::start()
{
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
}

void TheoraThread::stop()
{
    {
        std::lock_guard lock(m_sleepMutex);
        m_running.store(false);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TheoraThread::pause(std::chrono::milliseconds d)
{
    std::unique_lock lock(m_sleepMutex);
    m_wake.wait_for(lock, d, [this] { return !m_running.load(); });
}

} // namespace vk::theora
