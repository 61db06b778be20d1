#include "tov/thread/SocketThread.h"

#include "tov/FormatTime.h"
#include "tov/thread/ThreadName.h"

#include <cstdio>
#include <exception>
#include <new>

namespace tov::thread {

namespace {

bool isNone(SocketThread::Clock::time_point point)
{
    return point == SocketThread::Clock::time_point {};
}

// What a queued command costs: its line, CR LF and payload.
std::size_t wireSize(const Command& command)
{
    const auto& payload = command.data();
    return command.toString(true).size() + 2 + (payload ? payload->size() : 0);
}

void logLine(const char* text)
{
    std::fprintf(stderr, "%s %s\n", formatTime("%F %T").c_str(), text);
}

} // namespace

SocketThread::SocketThread(std::shared_ptr<socket::TcpSocket> socket, Listener* listener)
    : m_socket(std::move(socket))
    , m_listener(listener)
{
}

SocketThread::~SocketThread()
{
    if (m_socket)
        m_socket->close();
    // Waits for any run to end before the members below go away.
    stop();
}

void SocketThread::bindSelf(const std::shared_ptr<SocketThread>& self)
{
    m_self = self;
    setKeepAlive(self);
}

bool SocketThread::isConnected() const
{
    return m_socket && m_socket->isConnected();
}

bool SocketThread::connect(const std::string& host, int port)
{
    if (!m_socket)
        return false;
    // The owner's close wins over a reconnect started while it runs.
    if (m_ownerClosing)
        return false;
    // A run still looping would otherwise read from the new connection; from the
    // run's own tail this only detaches it, as its loop is already over.
    stop();
    // Nothing queued for an earlier connection goes out on this one.
    dropQueue("before connecting");
    return m_socket->connect(host, port);
}

bool SocketThread::post(const Command& command)
{
    const std::size_t bytes = wireSize(command);
    std::lock_guard lock(m_queueMutex);
    // Under the queue lock: a run's end closes first and then drops the queue
    // under the same lock, so no post slips into the next connection's queue.
    if (!isConnected())
        return false;
    if (m_sendQueue.size() >= m_maxQueuedCommands || bytes > m_maxQueuedBytes
        || m_queuedBytes > m_maxQueuedBytes - bytes) {
        if (!m_queueFullReported)
            logLine("socket thread: send queue full, commands refused");
        m_queueFullReported = true;
        return false;
    }
    m_sendQueue.push_back({ command, bytes });
    m_queuedBytes += bytes;
    return true;
}

void SocketThread::close()
{
    // A close on the socket thread itself (a listener ending its own run) may
    // reconnect from onClose; a close from any other thread wins over that.
    const bool owner = m_runThread.load() != std::this_thread::get_id();
    if (owner)
        m_ownerClosing = true;
    if (m_socket)
        m_socket->close();
    stop();
    if (owner)
        m_ownerClosing = false;
}

void SocketThread::setQueueLimits(std::size_t commands, std::size_t bytes)
{
    std::lock_guard lock(m_queueMutex);
    m_maxQueuedCommands = commands;
    m_maxQueuedBytes = bytes;
}

std::size_t SocketThread::queuedCount() const
{
    std::lock_guard lock(m_queueMutex);
    return m_sendQueue.size();
}

void SocketThread::dropQueue(const char* when)
{
    std::size_t dropped;
    {
        std::lock_guard lock(m_queueMutex);
        dropped = m_sendQueue.size();
        m_sendQueue.clear();
        m_queuedBytes = 0;
        m_queueFullReported = false;
    }
    if (dropped > 0) {
        char text[128];
        std::snprintf(text, sizeof text, "socket thread: dropped %zu queued commands %s", dropped, when);
        logLine(text);
    }
}

void SocketThread::setOption(std::uint32_t bit, bool on)
{
    if (on)
        m_options.fetch_or(bit);
    else
        m_options.fetch_and(~bit);
}

void SocketThread::setTiming(const Timing& timing)
{
    std::lock_guard lock(m_timingMutex);
    m_nextTiming = timing;
}

void SocketThread::swapListener(SocketThread& other)
{
    if (&other == this)
        return;
    Listener* mine = m_listener.load();
    m_listener = other.m_listener.exchange(mine);
}

void SocketThread::closeSocket()
{
    if (m_socket)
        m_socket->close();
}

bool SocketThread::heartbeatActive() const
{
    return (m_options & kOptionHeartbeat) && m_heartbeatEnabled;
}

void SocketThread::run()
{
    // The run holds the owner's reference (taken when the thread was made) so the
    // object outlives this body; see Thread::setKeepAlive.
    nameCurrentThread("tov_socket");
    m_runThread = std::this_thread::get_id();
    {
        std::lock_guard lock(m_timingMutex);
        m_timing = m_nextTiming;
    }
    m_lastReceived = m_sendPendingSince = m_lastSent = {};
    m_ackSent = m_ackReceived = m_ackReplySent = m_ackReplyReceived = {};
    m_heartbeatEnabled = false;
    m_runStarted = Clock::now();
    try {
        onStart();
        while (isConnected() && !isStopping())
            guardedPass();
    } catch (...) {
        // Only onStart gets here; a pass has its own guard.
        logLine("socket thread: the start hook failed");
        closeSocket();
    }

    // The socket is closed (or a stop was asked for) before the queue goes, and
    // post checks the connection under the queue lock: nothing left here
    // reaches a later connection.
    dropQueue("at the end of the connection");
    try {
        if (Listener* listener = m_listener.load())
            listener->onClose();
        onStop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s socket thread: the close hooks failed: %s\n", formatTime("%F %T").c_str(),
            error.what());
    } catch (...) {
        logLine("socket thread: the close hooks failed");
    }
    m_runThread = std::thread::id {};
    // A restart from onClose has already replaced the handle; this detaches only our own.
    detach();
}

void SocketThread::guardedPass()
{
    try {
        onThread();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s socket thread: a pass failed, closing: %s\n", formatTime("%F %T").c_str(),
            error.what());
        closeSocket();
    } catch (...) {
        logLine("socket thread: a pass failed, closing");
        closeSocket();
    }
}

void SocketThread::onThread()
{
    if (sendQueued())
        sleep(m_timing.pauseAfterSendMs);
    if (!isConnected())
        return;

    // A peer that stopped reading: the oldest command has waited too long.
    if (!isNone(m_sendPendingSince)
        && Clock::now() - m_sendPendingSince > Milliseconds(m_timing.sendTimeoutMs)) {
        logLine("socket thread: send stalled, closing");
        closeSocket();
        return;
    }

    if (m_options & kOptionCloseRequest) {
        bool empty;
        {
            std::lock_guard lock(m_queueMutex);
            empty = m_sendQueue.empty();
        }
        if (empty) {
            sleep(m_timing.closeDelayMs);
            closeSocket();
            return;
        }
    }

    if (heartbeatActive() && !isNone(m_ackSent) && isNone(m_ackReplyReceived)
        && Clock::now() - m_ackSent > m_timing.ackReplyTimeout) {
        closeSocket();
        return;
    }

    // Bytes already buffered above the socket need no wait.
    if (m_socket->hasPending() || m_socket->wait(socket::TcpSocket::kWaitRead, m_timing.readWaitMs)) {
        Command command;
        if (m_socket->recvCommand(command, m_timing.receiveTimeoutPerCommandMs)) {
            const auto now = Clock::now();
            m_lastReceived = now;
            if (command.id() == kCmdAck) {
                m_ackReceived = now;
                if (isConnected() && post(Command(kCmdAckReply, 0)))
                    m_ackReplySent = now;
            } else if (command.id() == kCmdAckReply) {
                m_ackReplyReceived = now;
            } else if (Listener* listener = m_listener.load()) {
                listener->onCommand(command);
            }
            sleep(m_timing.pauseAfterReceiveMs);
        }
    }

    if ((m_options & kOptionReceiveTimeout) && !isNone(m_lastReceived)
        && Clock::now() - m_lastReceived > m_timing.receiveTimeout) {
        closeSocket();
        return;
    }
    // A server that accepts and never speaks.
    if (isNone(m_lastReceived) && Clock::now() - m_runStarted > m_timing.greetingTimeout) {
        closeSocket();
        return;
    }

    if (heartbeatActive()) {
        const auto now = Clock::now();
        const bool replyFresh
            = !isNone(m_ackReplyReceived) && now - m_ackReplyReceived <= m_timing.heartbeatInterval;
        const bool awaitingReply = isNone(m_ackReplyReceived) && !isNone(m_ackSent);
        if (!replyFresh && !awaitingReply && post(Command(kCmdAck, 0))) {
            m_ackSent = now;
            m_ackReplyReceived = {};
        }
    }
}

bool SocketThread::sendQueued()
{
    bool wrote = false;
    while (isConnected()) {
        Command head;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_sendQueue.empty())
                break;
            head = m_sendQueue.front().command;
        }
        if (isNone(m_sendPendingSince))
            m_sendPendingSince = Clock::now();
        if (!m_socket->wait(socket::TcpSocket::kWaitWrite, m_timing.writeWaitMs))
            break;
        // A failed write leaves the command at the head for a later pass; retrying
        // at once would spin on a socket whose failure did not close it.
        if (!m_socket->sendCommand(head, m_timing.sendTimeoutMs))
            break;
        if (head.sentCallback())
            head.sentCallback()();
        {
            std::lock_guard lock(m_queueMutex);
            if (!m_sendQueue.empty()) {
                m_queuedBytes -= m_sendQueue.front().bytes;
                m_sendQueue.pop_front();
            }
        }
        m_lastSent = Clock::now();
        m_sendPendingSince = {};
        wrote = true;
    }
    return wrote;
}

} // namespace tov::thread
