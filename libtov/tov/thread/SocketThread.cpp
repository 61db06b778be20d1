#include "tov/thread/SocketThread.h"

namespace tov::thread {

namespace {

bool isNone(SocketThread::Clock::time_point point)
{
    return point == SocketThread::Clock::time_point {};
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
    // A run still looping would otherwise read from the new connection; from the
    // run's own tail this only detaches it, as its loop is already over.
    stop();
    return m_socket->connect(host, port);
}

bool SocketThread::post(const Command& command)
{
    if (!isConnected())
        return false;
    std::lock_guard lock(m_queueMutex);
    m_sendQueue.push_back(command);
    return true;
}

void SocketThread::close()
{
    if (m_socket)
        m_socket->close();
    stop();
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
    {
        std::lock_guard lock(m_timingMutex);
        m_timing = m_nextTiming;
    }
    onStart();
    m_lastReceived = m_sendPendingSince = m_lastSent = {};
    m_ackSent = m_ackReceived = m_ackReplySent = m_ackReplyReceived = {};
    m_heartbeatEnabled = false;

    while (isConnected() && !isStopping())
        onThread();

    if (Listener* listener = m_listener.load())
        listener->onClose();
    onStop();
    // A restart from onClose has already replaced the handle; this detaches only our own.
    detach();
}

void SocketThread::onThread()
{
    if (sendQueued())
        sleep(m_timing.pauseAfterSendMs);
    if (!isConnected())
        return;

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

    if (heartbeatActive()) {
        const auto now = Clock::now();
        const bool replyFresh = !isNone(m_ackReplyReceived) && now - m_ackReplyReceived <= m_timing.heartbeatInterval;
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
            head = m_sendQueue.front();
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
            if (!m_sendQueue.empty())
                m_sendQueue.pop_front();
        }
        m_lastSent = Clock::now();
        m_sendPendingSince = {};
        wrote = true;
    }
    return wrote;
}

} // namespace tov::thread
