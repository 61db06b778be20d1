#include "tov/thread/Thread.h"

#include "tov/FormatTime.h"

#include <cstdio>
#include <exception>

namespace tov::thread {

// One run of the body; outlives the object when the thread detached itself.
struct Thread::RunState {
    std::thread::id id;                    // written under the owner's mutex once the thread exists
    std::shared_ptr<RunState> predecessor; // run this one waits for; guarded by the owner's mutex
    std::atomic<bool> cancelled {false};   // stopped before it began: `run` is skipped
    Event finished;
};

namespace {

// Whether `state` cannot begin before a run on the calling thread has ended
// (joining it from there would deadlock). Called under the owner's mutex.
template<typename State>
bool waitsOnCaller(const State& state, std::thread::id self)
{
    for (const State* p = state.predecessor.get(); p; p = p->predecessor.get()) {
        if (p->id == self && !p->finished.isSet())
            return true;
    }
    return false;
}

} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    stop();
}

void Thread::start()
{
    stop();
    std::lock_guard lock(m_mutex);
    m_stopEvent.reset();
    auto state = std::make_shared<RunState>();
    std::shared_ptr<RunState> previous;
    if (m_run && !m_run->finished.isSet())
        previous = m_run;
    // Finished links are cut so repeated restarts from a tail keep the chain short.
    for (RunState* p = previous.get(); p; p = p->predecessor.get()) {
        if (p->predecessor && p->predecessor->finished.isSet())
            p->predecessor.reset();
    }
    state->predecessor = previous;
    std::shared_ptr<void> keepAlive = m_keepAlive.lock();
    m_thread = std::thread([this, previous, state, keepAlive]() mutable {
        // A start from the previous run's own tail must not overlap that tail.
        if (previous)
            previous->finished.wait();
        previous.reset();
        try {
            if (!state->cancelled)
                run();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s thread ended by an exception: %s\n", formatTime("%F %T").c_str(),
                         error.what());
        } catch (...) {
            std::fprintf(stderr, "%s thread ended by an exception\n", formatTime("%F %T").c_str());
        }
        state->finished.set();
        // Releasing the keep-alive may destroy this object; nothing below touches it.
        keepAlive.reset();
    });
    state->id = m_thread.get_id();
    m_run = std::move(state);
}

void Thread::stop()
{
    const auto self = std::this_thread::get_id();
    std::thread worker;
    std::shared_ptr<RunState> run;
    {
        std::lock_guard lock(m_mutex);
        run = m_run;
        const bool running = m_thread.joinable() || (run && !run->finished.isSet());
        if (!running)
            return;
        if (m_pauseRequested.exchange(false))
            m_pauseEvent.set();
        m_stopEvent.set();
        worker = std::move(m_thread);
        if (run && run->id != self && waitsOnCaller(*run, self)) {
            // Started from the caller's own tail and not begun yet: it never runs.
            run->cancelled = true;
            if (worker.joinable())
                worker.detach();
            return;
        }
    }
    if (worker.joinable()) {
        if (worker.get_id() == self) {
            worker.detach();
            return;
        }
        worker.join();
    }
    // A run that detached itself may still be in its tail; wait unless it is ours.
    if (run && run->id != self)
        run->finished.wait();
}

void Thread::requestStop()
{
    m_stopEvent.set();
}

bool Thread::isStopping() const
{
    return m_stopEvent.isSet();
}

void Thread::pause()
{
    // A release left over from an earlier resume must not cut this pause short.
    m_pauseEvent.reset();
    m_pauseRequested = true;
}

void Thread::resume()
{
    if (m_pauseRequested.exchange(false))
        m_pauseEvent.set();
}

void Thread::detach()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
}

bool Thread::sleep(int milliseconds)
{
    m_resumedFromPause = false;
    if (m_pauseRequested) {
        m_pauseEvent.wait();
        m_pauseEvent.reset();
        m_resumedFromPause = true;
    }
    return m_stopEvent.waitFor(milliseconds);
}

void Thread::setKeepAlive(std::weak_ptr<void> owner)
{
    std::lock_guard lock(m_mutex);
    m_keepAlive = std::move(owner);
}

} // namespace tov::thread
