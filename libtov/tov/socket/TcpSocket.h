#pragma once

// The TCP connection under the game-server protocol, over POSIX sockets:
// non-blocking handles, `poll` waits of at most a second per step, sends and
// receives with an overall time-out on the steady clock, and a connect with a
// time-out. On top of the byte operations it reads CR LF lines and reads and
// writes whole commands (line plus "datasize" payload).
//
// The byte operations are virtual: derived sockets (scrambling, encrypting)
// replace connectTo, send, recv, closeSocket, create and hasPending, and the
// line and command operations reach the bytes only through them.
//
// Threads: one thread sends and receives; the owner may connect and close from
// another. A close from another thread shuts the connection down, which wakes a
// blocked wait at once; the handle itself is released by whichever thread stops
// using it last, so a handle number is never reused under a running call.
// A line, a command or a command's send keeps to the connection it began on:
// when the owner connects anew meanwhile, the call fails, and its failure
// closes only the old connection, never the new one.
//
// Bounds on input: a line longer than kMaxLineLength bytes, or a "datasize"
// above kMaxPayloadSize or not a decimal number, closes the connection as a
// failed receive.

#include "tov/Command.h"
#include "tov/socket/Socket.h"
#include "tov/socket/SocketAddress.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace tov::socket {

class TcpSocket : public Socket {
public:
    static constexpr int kWaitWrite = 1;
    static constexpr int kWaitRead = 2;
    static constexpr std::size_t kMaxLineLength = std::size_t(1) << 20;
    static constexpr std::uint64_t kMaxPayloadSize = std::uint64_t(16) << 20;
    static constexpr int kDefaultConnectTimeoutMs = 10'000;
    // A payload is read in steps of this size, so a declared size costs memory
    // only as its bytes arrive.
    static constexpr std::size_t kPayloadStep = std::size_t(64) << 10;
    // Receives smaller than this read a block of this size from the system and
    // keep the rest for the next receive on the same connection.
    static constexpr std::size_t kReadBlock = std::size_t(16) << 10;

    TcpSocket();
    // Adopts an accepted handle; the port is taken from the peer address.
    TcpSocket(int handle, const SocketAddress& peer);
    ~TcpSocket() override;

    virtual SocketAddress address() const;
    virtual int port() const;
    virtual bool isConnected() const;
    // kWaitRead and/or kWaitWrite; true only when a requested condition is ready in time.
    virtual bool wait(int flags, int milliseconds);
    // Whether bytes wait above the socket: here, bytes read ahead of a line.
    virtual bool hasPending();
    virtual bool connectTo(const std::string& host, int port);
    virtual bool listen(int port);
    virtual std::shared_ptr<TcpSocket> accept(int milliseconds);
    // Move exactly `length` bytes within `milliseconds`, or fail (and close).
    virtual bool send(const void* data, std::size_t length, int milliseconds);
    virtual bool recv(void* data, std::size_t length, int milliseconds);
    virtual void closeSocket();
    // Wraps an accepted handle in a socket of the same class.
    virtual std::shared_ptr<TcpSocket> create(int handle, const SocketAddress& peer);

    void close();
    // Closes a current connection, then connects under the send lock.
    bool connect(const std::string& host, int port);
    // Appends one line without its CR LF.
    bool recvLine(std::string& line, int milliseconds);
    // Reads one line, parses it (a line that does not parse is still handed on) and its payload.
    bool recvCommand(Command& command, int milliseconds);
    // Writes the escaped line, CR LF and the payload, under the send lock.
    bool sendCommand(const Command& command, int milliseconds);

    bool isRetryable() const;
    bool isDisconnected() const;
    // The last error from errno and its system text.
    void setLastError();
    using Socket::setLastError;

    void setConnectTimeout(int milliseconds) { m_connectTimeoutMs = milliseconds; }

private:
    struct Handle;
    // The handle a thread keeps to for the whole of a line, command or send.
    struct Pin {
        std::thread::id thread;
        std::shared_ptr<Handle> handle;
    };
    class PinScope;

    // The calling thread's pinned handle when it has one, else the current one.
    std::shared_ptr<Handle> handle() const;
    // The same, and whether it is still the current connection, under one lock.
    std::shared_ptr<Handle> handle(bool& current) const;
    bool isCurrent(const std::shared_ptr<Handle>& handle) const;
    // Closes the connection when `handle` is still the current one; an older
    // handle is only shut down.
    void closeHandle(const std::shared_ptr<Handle>& handle);
    void adopt(int fd, const SocketAddress& address, int port);
    bool transfer(bool sending, void* data, std::size_t length, int milliseconds);

    mutable std::mutex m_handleMutex; // guards m_handle, m_address and the pins
    std::shared_ptr<Handle> m_handle; // empty when not connected
    Pin m_receivePin;
    Pin m_sendPin;
    SocketAddress m_address {};
    std::atomic<int> m_port { 0 };
    std::atomic<int> m_connectTimeoutMs { kDefaultConnectTimeoutMs };
};

} // namespace tov::socket
