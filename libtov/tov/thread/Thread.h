#pragma once

// Base of the worker threads: one operating-system thread running the virtual
// `run`, with an interruptible `sleep`, a stop request and a pause handshake.
//
// Every run ends before the next one starts, and the object outlives its runs:
// - `start` called from inside a run (its tail, after a `stop` from that thread)
//   makes the new thread wait until the old `run` has returned;
// - `stop` from another thread joins the thread and also waits for a run that
//   detached itself earlier, so a destructor never frees what a tail still uses;
// - a keep-alive reference (see `setKeepAlive`) is held by the thread from its
//   creation to its end, for objects owned by shared pointers.

#include "tov/thread/Event.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace tov::thread {

class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Stops any previous run, clears the stop request and starts a new thread.
    void start();
    // Asks the thread to finish, releases a pause, then joins it (or detaches it
    // when called from the thread itself).
    void stop();
    void requestStop();
    bool isStopping() const;
    // The thread blocks at its next `sleep` until `resume` or `stop`.
    void pause();
    void resume();
    // Detaches the calling thread's own handle so later `start`/`stop` calls do not
    // join it; does nothing when called from any other thread.
    void detach();

protected:
    // The thread body; the default does nothing.
    virtual void run() {}

    // Called by the thread: honours a pause request, then waits up to `milliseconds`
    // on the stop request. True when the time passed, false once a stop is requested.
    bool sleep(int milliseconds);
    // Whether the last `sleep` had to wait out a pause (worker thread only).
    bool resumedFromPause() const { return m_resumedFromPause; }

    // A reference each new thread holds until it ends (the weak owner of this object).
    void setKeepAlive(std::weak_ptr<void> owner);

private:
    struct RunState;

    std::mutex m_mutex; // guards m_thread, m_run and m_keepAlive
    std::thread m_thread;
    std::shared_ptr<RunState> m_run; // the latest run, finished or not
    std::weak_ptr<void> m_keepAlive;
    Event m_stopEvent;
    Event m_pauseEvent;
    std::atomic<bool> m_pauseRequested {false};
    bool m_resumedFromPause = false; // worker thread only
};

} // namespace tov::thread
