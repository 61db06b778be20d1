#include "tov/socket/TcpSocket.h"

#include "tov/FormatTime.h"
#include "tov/socket/HostLookup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tov::socket {

namespace {

using Clock = std::chrono::steady_clock;

// One step of a transfer waits at most this long, so a close or a time-out is
// noticed within about a second.
constexpr int kStepMs = 1000;

long long elapsedMs(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int remainingMs(Clock::time_point start, int timeoutMs)
{
    return static_cast<int>(std::clamp<long long>(timeoutMs - elapsedMs(start), 0, kStepMs));
}

void setPort(SocketAddress& address, int port)
{
    if (address.any.sa_family == AF_INET6)
        address.v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    else
        address.v4.sin_port = htons(static_cast<std::uint16_t>(port));
}

socklen_t lengthOf(const SocketAddress& address)
{
    return address.any.sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool isCrLf(const char window[2])
{
    return window[0] == '\r' && window[1] == '\n';
}

} // namespace

// The system handle; released by the last holder, so a call in progress on
// another thread never sees its number reused.
//
// It also keeps the bytes read from the connection ahead of what was asked for:
// small reads take a block from the system and hand out only their part, so the
// line reader's byte-sized reads cost no system call each. The bytes are kept as
// they came off the wire, below any scrambling or framing of a derived socket,
// so whichever layer reads next (a scrambled line, then the first frame after
// the switch to frames) takes them in order. They belong to this connection and
// end with it. Only the receiving thread touches them.
struct TcpSocket::Handle {
    explicit Handle(int descriptor)
        : fd(descriptor)
    {
    }
    ~Handle() { ::close(fd); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    std::size_t buffered() const { return readAhead.size() - readOffset; }
    // Moves up to `length` buffered bytes out; answers how many.
    std::size_t take(std::uint8_t* out, std::size_t length)
    {
        const std::size_t n = std::min(length, buffered());
        std::memcpy(out, readAhead.data() + readOffset, n);
        readOffset += n;
        if (readOffset == readAhead.size()) {
            readAhead.clear();
            readOffset = 0;
        }
        return n;
    }

    const int fd;
    std::vector<std::uint8_t> readAhead;
    std::size_t readOffset = 0;
};

// Pins the current handle for the calling thread while it lives, unless the
// thread already holds that pin (a line read inside a command read).
class TcpSocket::PinScope {
public:
    PinScope(TcpSocket& socket, Pin TcpSocket::*pin)
        : m_socket(socket)
        , m_pin(pin)
    {
        std::lock_guard lock(socket.m_handleMutex);
        Pin& held = socket.*pin;
        if (held.handle && held.thread == std::this_thread::get_id()) {
            m_handle = held.handle;
            return;
        }
        m_handle = socket.m_handle;
        if (m_handle) {
            held = Pin { std::this_thread::get_id(), m_handle };
            m_owner = true;
        }
    }
    ~PinScope()
    {
        if (!m_owner)
            return;
        std::lock_guard lock(m_socket.m_handleMutex);
        m_socket.*m_pin = Pin {};
    }
    PinScope(const PinScope&) = delete;
    PinScope& operator=(const PinScope&) = delete;

    // Empty when there was no connection to pin.
    const std::shared_ptr<Handle>& handle() const { return m_handle; }

private:
    TcpSocket& m_socket;
    Pin TcpSocket::*m_pin;
    std::shared_ptr<Handle> m_handle;
    bool m_owner = false;
};

TcpSocket::TcpSocket() = default;

TcpSocket::TcpSocket(int handle, const SocketAddress& peer)
{
    if (handle >= 0)
        adopt(handle, peer, portOf(peer));
}

TcpSocket::~TcpSocket()
{
    // Not through the virtual slot: a derived part is already gone here.
    TcpSocket::closeSocket();
}

std::shared_ptr<TcpSocket::Handle> TcpSocket::handle() const
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_handleMutex);
    if (m_receivePin.handle && m_receivePin.thread == self)
        return m_receivePin.handle;
    if (m_sendPin.handle && m_sendPin.thread == self)
        return m_sendPin.handle;
    return m_handle;
}

void TcpSocket::closeHandle(const std::shared_ptr<Handle>& handle)
{
    if (!handle)
        return;
    if (isCurrent(handle)) {
        close();
        return;
    }
    ::shutdown(handle->fd, SHUT_RDWR);
}

std::shared_ptr<TcpSocket::Handle> TcpSocket::handle(bool& current) const
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_handleMutex);
    std::shared_ptr<Handle> found = m_handle;
    if (m_receivePin.handle && m_receivePin.thread == self)
        found = m_receivePin.handle;
    else if (m_sendPin.handle && m_sendPin.thread == self)
        found = m_sendPin.handle;
    current = found && found == m_handle;
    return found;
}

bool TcpSocket::isCurrent(const std::shared_ptr<Handle>& handle) const
{
    std::lock_guard lock(m_handleMutex);
    return handle && m_handle == handle;
}

void TcpSocket::adopt(int fd, const SocketAddress& address, int port)
{
    {
        std::lock_guard lock(m_handleMutex);
        m_handle = std::make_shared<Handle>(fd);
        m_address = address;
    }
    m_port = port;
}

SocketAddress TcpSocket::address() const
{
    std::lock_guard lock(m_handleMutex);
    return m_address;
}

int TcpSocket::port() const
{
    return m_port;
}

bool TcpSocket::isConnected() const
{
    std::lock_guard lock(m_handleMutex);
    return m_handle != nullptr;
}

bool TcpSocket::hasPending()
{
    const std::shared_ptr<Handle> current = handle();
    return current && current->buffered() != 0;
}

bool TcpSocket::wait(int flags, int milliseconds)
{
    const std::shared_ptr<Handle> current = handle();
    if (!current)
        return false;
    short events = 0;
    if (flags & kWaitRead)
        events |= POLLIN;
    if (flags & kWaitWrite)
        events |= POLLOUT;
    pollfd entry { current->fd, events, 0 };
    const int ready = ::poll(&entry, 1, std::max(milliseconds, 0));
    if (ready > 0) {
        if (!isCurrent(current)) {
            std::fprintf(
                stderr, "%s Tcp-socket closed irregularly when call select.\n", formatTime("%F %T").c_str());
            return false;
        }
        // An error or hang-up counts as ready so the next call reports it.
        return (entry.revents & (events | POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    if (ready < 0) {
        setLastError();
        if (!isRetryable())
            close();
    }
    return false;
}

bool TcpSocket::connectTo(const std::string& host, int port)
{
    // "localhost" is taken as IPv4 only; any other host may resolve to either family (0).
    SocketAddress address {};
    switch (lookUpHost(host, host == "localhost" ? AF_INET : 0, m_connectTimeoutMs, address)) {
    case LookupResult::found:
        break;
    case LookupResult::notFound:
        setLastError(-1, "no such host");
        return false;
    case LookupResult::timedOut:
        setLastError(-1, "host lookup timed out");
        return false;
    }
    setPort(address, port);

    const auto fail = [this](int fd) {
        if (fd >= 0)
            ::close(fd);
        closeSocket();
        setLastError(-1, "can't connect");
        return false;
    };
    const int fd = ::socket(address.any.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(fd);
    if (::connect(fd, &address.any, lengthOf(address)) != 0) {
        if (errno != EINPROGRESS)
            return fail(fd);
        // Non-blocking connect, so a silent host costs the time-out and no more.
        pollfd entry { fd, POLLOUT, 0 };
        int ready;
        do {
            ready = ::poll(&entry, 1, m_connectTimeoutMs);
        } while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t size = sizeof error;
        if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return fail(fd);
    }
    // Command lines are small and each answer waits for the last: no Nagle delay.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    adopt(fd, address, port);
    clearLastError();
    return true;
}

bool TcpSocket::listen(int port)
{
    closeSocket();
    SocketAddress address {};
    const bool v6 = this->address().any.sa_family == AF_INET6;
    if (v6) {
        address.v6.sin6_family = AF_INET6;
        address.v6.sin6_addr = in6addr_any;
    } else {
        address.v4.sin_family = AF_INET;
        address.v4.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    setPort(address, port);
    const int fd = ::socket(address.any.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setLastError();
        return false;
    }
    socklen_t length = lengthOf(address);
    if (::bind(fd, &address.any, length) != 0 || (port == 0 && ::getsockname(fd, &address.any, &length) != 0)
        || ::listen(fd, 1) != 0) {
        setLastError();
        ::close(fd);
        closeSocket();
        return false;
    }
    adopt(fd, address, portOf(address));
    return true;
}

std::shared_ptr<TcpSocket> TcpSocket::accept(int milliseconds)
{
    if (!wait(kWaitRead, milliseconds))
        return nullptr;
    const std::shared_ptr<Handle> current = handle();
    if (!current)
        return nullptr;
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    const int fd
        = ::accept4(current->fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        setLastError();
        return nullptr;
    }
    SocketAddress address {};
    std::memcpy(&address, &peer, std::min<std::size_t>(length, sizeof address));
    return create(fd, address);
}

std::shared_ptr<TcpSocket> TcpSocket::create(int handle, const SocketAddress& peer)
{
    return std::make_shared<TcpSocket>(handle, peer);
}

bool TcpSocket::send(const void* data, std::size_t length, int milliseconds)
{
    return transfer(true, const_cast<void*>(data), length, milliseconds);
}

bool TcpSocket::recv(void* data, std::size_t length, int milliseconds)
{
    return transfer(false, data, length, milliseconds);
}

bool TcpSocket::transfer(bool sending, void* data, std::size_t length, int milliseconds)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t remaining = length;
    if (remaining == 0)
        return true;
    // One handle for the whole transfer (the pinned one inside a line or command).
    bool stillCurrent = false;
    const std::shared_ptr<Handle> current = handle(stillCurrent);
    if (!current)
        return false;
    // The line reader's byte-sized reads are mostly answered here, from the bytes read ahead.
    if (!sending && stillCurrent && milliseconds > 0 && current->buffered() >= remaining) {
        clearLastError();
        current->take(bytes, remaining);
        return true;
    }
    const auto start = Clock::now();
    while (true) {
        clearLastError();
        if (!isCurrent(current)) {
            // Closed, or replaced by a new connection that must not be touched.
            setLastError(-1, "connection closed");
            return false;
        }
        if (!sending && current->buffered() != 0) {
            const std::size_t taken = current->take(bytes, remaining);
            bytes += taken;
            remaining -= taken;
            if (remaining == 0)
                return true;
        }
        const auto attempt = [&]() -> ssize_t {
            if (sending)
                return ::send(current->fd, bytes, remaining, MSG_NOSIGNAL);
            if (remaining >= kReadBlock)
                return ::recv(current->fd, bytes, remaining, 0);
            // A small read takes a block and keeps what it was not asked for.
            current->readAhead.resize(kReadBlock);
            const ssize_t got = ::recv(current->fd, current->readAhead.data(), kReadBlock, 0);
            current->readAhead.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            current->readOffset = 0;
            return got > 0 ? static_cast<ssize_t>(current->take(bytes, remaining)) : got;
        };
        // The handle is non-blocking: try first, and wait only when nothing is ready.
        ssize_t moved = attempt();
        bool tried = true;
        if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            tried = wait(sending ? kWaitWrite : kWaitRead, remainingMs(start, milliseconds));
            if (tried) {
                if (!isCurrent(current)) {
                    setLastError(-1, "connection closed");
                    return false;
                }
                moved = attempt();
            }
        }
        if (tried) {
            if (moved > 0) {
                bytes += moved;
                remaining -= static_cast<std::size_t>(moved);
            } else if (moved == 0) {
                closeHandle(current); // the peer closed, or another thread closed the socket
                return false;
            } else {
                setLastError();
                if (isDisconnected() || !isRetryable()) {
                    closeHandle(current);
                    return false;
                }
            }
        }
        // Checked before completion: bytes that arrive after the time-out still fail.
        if (elapsedMs(start) >= milliseconds) {
            closeHandle(current);
            setLastError(-1, sending ? "send timeout" : "recv timeout");
            return false;
        }
        if (remaining == 0)
            return true;
    }
}

void TcpSocket::closeSocket()
{
    std::shared_ptr<Handle> closing;
    {
        std::lock_guard lock(m_handleMutex);
        closing = std::move(m_handle);
    }
    m_port = 0;
    // Wakes a call blocked on the handle in another thread; the last holder releases it.
    if (closing)
        ::shutdown(closing->fd, SHUT_RDWR);
}

void TcpSocket::close()
{
    if (isConnected())
        closeSocket();
}

bool TcpSocket::connect(const std::string& host, int port)
{
    if (isConnected())
        closeSocket();
    std::lock_guard lock(m_sendMutex);
    return connectTo(host, port);
}

bool TcpSocket::recvLine(std::string& line, int milliseconds)
{
    const PinScope pin(*this, &TcpSocket::m_receivePin);
    const std::shared_ptr<Handle>& own = pin.handle();
    if (!own)
        return false;
    char window[2];
    if (!recv(window, 2, milliseconds))
        return false;
    const auto start = Clock::now();
    if (isCrLf(window))
        return true;
    std::size_t appended = 0;
    while (true) {
        if (appended == kMaxLineLength) {
            closeHandle(own);
            setLastError(-1, "line too long");
            return false;
        }
        line += window[0];
        ++appended;
        window[0] = window[1];
        if (!isCurrent(own) || !recv(&window[1], 1, milliseconds))
            return false;
        if (elapsedMs(start) >= milliseconds) {
            closeHandle(own);
            setLastError(-1, "recv timeout");
            return false;
        }
        if (isCrLf(window))
            return true;
    }
}

bool TcpSocket::recvCommand(Command& command, int milliseconds)
{
    const PinScope pin(*this, &TcpSocket::m_receivePin);
    const std::shared_ptr<Handle>& own = pin.handle();
    if (!own)
        return false;
    std::string line;
    if (!recvLine(line, milliseconds))
        return false;
    const auto start = Clock::now(); // the payload has its own time-out
    command.parse(line.c_str());
    const std::uint64_t size = command.dataSize();
    if (size == 0)
        return true;
    if (size > kMaxPayloadSize) {
        closeHandle(own);
        setLastError(-1, "bad datasize");
        return false;
    }
    // The buffer grows with the bytes that came, not with the declared size.
    auto payload = std::make_shared<Command::Payload>();
    while (payload->size() < size) {
        const std::size_t have = payload->size();
        const std::size_t step = std::min<std::size_t>(kPayloadStep, static_cast<std::size_t>(size) - have);
        const long long left = milliseconds - elapsedMs(start);
        if (left <= 0) {
            closeHandle(own);
            setLastError(-1, "recv timeout");
            return false;
        }
        payload->resize(have + step);
        if (!isCurrent(own) || !recv(payload->data() + have, step, static_cast<int>(left)))
            return false;
    }
    command.setData(std::move(payload));
    return true;
}

bool TcpSocket::sendCommand(const Command& command, int milliseconds)
{
    std::lock_guard lock(m_sendMutex);
    const PinScope pin(*this, &TcpSocket::m_sendPin);
    const std::shared_ptr<Handle>& own = pin.handle();
    const std::string line = command.toString(true) + "\r\n";
    if (!own || !send(line.data(), line.size(), milliseconds))
        return false;
    const auto& payload = command.data();
    if (!payload)
        return true;
    if (!isCurrent(own))
        return false;
    return send(payload->data(), payload->size(), milliseconds);
}

bool TcpSocket::isRetryable() const
{
    const int code = lastError();
    return code == EINTR || code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS || code == EALREADY
        || code == ENOBUFS;
}

bool TcpSocket::isDisconnected() const
{
    const int code = lastError();
    return code == ECONNABORTED || code == ECONNRESET || code == EPIPE;
}

void TcpSocket::setLastError()
{
    const int code = errno;
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    setLastError(code, text ? text : "");
}

} // namespace tov::socket
