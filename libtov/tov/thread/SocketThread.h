#pragma once

// The one thread that talks to the game server. It owns the connection and a
// queue of commands to send, and loops in passes: flush the queue, honour a
// close request, watch the heartbeat and receive time-outs, read at most one
// command for the listener, and send a heartbeat "ack" when due. Other threads
// only `post`. The loop ends when the connection is gone (or a stop is asked
// for); the listener's `onClose` then runs once, on this thread.
//
// Threads: `post`, `close`, the option bits and `setHeartbeatEnabled` may be used
// from any thread; `onCommand` and `onClose` run on the socket thread. Owners
// that hold this object in a shared pointer bind it with `bindSelf`, so the
// object outlives every run of its thread.

#include "tov/Command.h"
#include "tov/socket/TcpSocket.h"
#include "tov/thread/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace tov::thread {

class SocketThread : public Thread {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A received command other than the heartbeat's, on the socket thread.
        virtual void onCommand(Command& command) { (void)command; }
        // The loop has ended, on the socket thread.
        virtual void onClose() {}
    };

    // Bits of `options`.
    static constexpr std::uint32_t kOptionCloseRequest = 1;   // close once the queue is empty
    static constexpr std::uint32_t kOptionReceiveTimeout = 2; // close after a silence
    static constexpr std::uint32_t kOptionHeartbeat = 4;      // send "ack" while heartbeatEnabled

    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::milliseconds;

    // The loop's constants; tests shorten them.
    struct Timing {
        Milliseconds heartbeatInterval {5'000};
        Milliseconds ackReplyTimeout {15'000};
        Milliseconds receiveTimeout {30'000};
        int writeWaitMs = 1'000;
        int sendTimeoutMs = 5'000;
        int readWaitMs = 100;
        int receiveTimeoutPerCommandMs = 5'000;
        int pauseAfterSendMs = 10;
        int pauseAfterReceiveMs = 1;
        int closeDelayMs = 500;
    };

    SocketThread(std::shared_ptr<socket::TcpSocket> socket, Listener* listener);
    ~SocketThread() override;

    // Binds the owner's shared pointer; each run then holds it until it ends.
    void bindSelf(const std::shared_ptr<SocketThread>& self);

    const std::shared_ptr<socket::TcpSocket>& socket() const { return m_socket; }
    bool isConnected() const;
    // Connects the socket (after any earlier run has ended); `start` runs the loop.
    bool connect(const std::string& host, int port);
    // Queues a copy while connected; otherwise drops it and answers false.
    bool post(const Command& command);
    // Closes the socket, then stops the thread (detaches when called on it).
    void close();

    std::uint32_t options() const { return m_options; }
    void setOptions(std::uint32_t bits) { m_options = bits; }
    void setOption(std::uint32_t bit, bool on);
    bool heartbeatEnabled() const { return m_heartbeatEnabled; }
    // Cleared at the start of every run; the owner sets it once the session is confirmed.
    void setHeartbeatEnabled(bool enabled) { m_heartbeatEnabled = enabled; }

    // Set before `start`; a run reads it when it begins.
    void setTiming(const Timing& timing);

    // Exchanges the listeners of two socket threads.
    virtual void swapListener(SocketThread& other);

protected:
    void run() override;
    // One pass of the loop.
    virtual void onThread();
    virtual void onStart() {}
    virtual void onStop() {}

    // Writes queued commands; true when at least one was written.
    bool sendQueued();

    // Time points of the current run (socket thread only); a zero value means none.
    Clock::time_point m_lastReceived {};
    Clock::time_point m_sendPendingSince {};
    Clock::time_point m_lastSent {};
    Clock::time_point m_ackSent {};
    Clock::time_point m_ackReceived {};
    Clock::time_point m_ackReplySent {};
    Clock::time_point m_ackReplyReceived {};

private:
    bool heartbeatActive() const;
    void closeSocket();

    std::weak_ptr<SocketThread> m_self;
    const std::shared_ptr<socket::TcpSocket> m_socket;
    std::atomic<Listener*> m_listener;
    std::deque<Command> m_sendQueue;
    mutable std::recursive_mutex m_queueMutex; // guards m_sendQueue; never held while writing
    std::atomic<std::uint32_t> m_options {0};
    std::atomic<bool> m_heartbeatEnabled {false};
    std::mutex m_timingMutex;
    Timing m_nextTiming;
    Timing m_timing; // the current run's copy (socket thread only)
};

} // namespace tov::thread
