#pragma once

// The one thread that talks to the game server. It owns the connection and a
// queue of commands to send, and loops in passes: flush the queue, honour a
// close request, watch the heartbeat and receive time-outs, read at most one
// command for the listener, and send a heartbeat "ack" when due. Other threads
// only `post`. The loop ends when the connection is gone (or a stop is asked
// for); the listener's `onClose` then runs once, on this thread.
//
// Every wait has a deadline: a server that never sends its first line is
// left after `greetingTimeout`, a silent one after `receiveTimeout` (on by
// default), and a send queue whose oldest command could not be written for
// `sendTimeoutMs` closes the connection. The queue is capped by count and
// bytes (a post past a cap is refused), and it belongs to one connection:
// whatever is left when a run ends is dropped, with a line on standard error
// saying how many. An exception out of a pass (a listener that throws, an
// allocation that fails) is logged and ends the run the normal way: close,
// `onClose`, detach. While the owner's `close` runs, `connect` refuses, so a
// reconnect from `onClose` cannot outlive it (a close on the socket thread
// itself may still be followed by a reconnect).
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
#include <thread>

namespace tov::thread {

class SocketThread : public Thread {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A received command other than the heartbeat's, on the socket thread.
        virtual void onCommand(Command& command) { (void)command; }
        // The loop has ended, on the socket thread.
        virtual void onClose() { }
    };

    // Bits of `options`.
    static constexpr std::uint32_t kOptionCloseRequest = 1; // close once the queue is empty
    static constexpr std::uint32_t kOptionReceiveTimeout = 2; // close after a silence
    static constexpr std::uint32_t kOptionHeartbeat = 4; // send "ack" while heartbeatEnabled

    // Caps of the send queue (see setQueueLimits).
    static constexpr std::size_t kDefaultMaxQueuedCommands = 8'192;
    static constexpr std::size_t kDefaultMaxQueuedBytes = std::size_t(32) << 20;

    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::milliseconds;

    // The loop's constants; tests shorten them.
    struct Timing {
        Milliseconds heartbeatInterval { 5'000 };
        Milliseconds ackReplyTimeout { 15'000 };
        Milliseconds receiveTimeout { 30'000 };
        // From the start of a run to the first received command.
        Milliseconds greetingTimeout { 30'000 };
        int writeWaitMs = 1'000;
        int sendTimeoutMs = 5'000; // per write, and for the oldest queued command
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
    // Queues a copy while connected and within the queue's caps; otherwise
    // drops it and answers false.
    bool post(const Command& command);
    // Closes the socket, then stops the thread (detaches when called on it).
    // Called from any other thread, a `connect` while this runs (from
    // `onClose`, say) is refused.
    void close();

    // At most `commands` queued commands of at most `bytes` bytes of line and
    // payload together; from any thread.
    void setQueueLimits(std::size_t commands, std::size_t bytes);
    std::size_t queuedCount() const;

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
    virtual void onStart() { }
    virtual void onStop() { }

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
    struct Queued {
        Command command;
        std::size_t bytes;
    };

    bool heartbeatActive() const;
    void closeSocket();
    // Empties the send queue, saying on standard error how many were dropped.
    void dropQueue(const char* when);
    // One pass, with anything it throws logged and turned into a close.
    void guardedPass();

    std::weak_ptr<SocketThread> m_self;
    const std::shared_ptr<socket::TcpSocket> m_socket;
    std::atomic<Listener*> m_listener;
    std::deque<Queued> m_sendQueue;
    mutable std::recursive_mutex m_queueMutex; // guards the queue and its caps; never held while writing
    std::size_t m_queuedBytes = 0;
    std::size_t m_maxQueuedCommands = kDefaultMaxQueuedCommands;
    std::size_t m_maxQueuedBytes = kDefaultMaxQueuedBytes;
    bool m_queueFullReported = false;
    std::atomic<std::uint32_t> m_options { kOptionReceiveTimeout };
    std::atomic<bool> m_ownerClosing { false };
    std::atomic<std::thread::id> m_runThread {};
    Clock::time_point m_runStarted {}; // socket thread only
    std::atomic<bool> m_heartbeatEnabled { false };
    std::mutex m_timingMutex;
    Timing m_nextTiming;
    Timing m_timing; // the current run's copy (socket thread only)
};

} // namespace tov::thread
