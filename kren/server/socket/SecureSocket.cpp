/*
 * Chooses a path for each call by the secure flag: while it is clear, bytes go through the
 * scrambled socket; once set, send() seals each message into a length-prefixed frame and recv()
 * drains m_plaintext, asking readFrame() for more. Frames go straight to the TCP socket, so the
 * key stream positions stand still in secure mode. Both ends must therefore switch at the same
 * byte of the stream and with the same key. Framing and cipher errors close the connection,
 * because the next frame boundary or the message can no longer be relied on.
 */
#include "kren/server/socket/SecureSocket.h"

#include "tov/FormatTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kren::server::socket {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    // The cast truncates, so 1.9 ms left gives 1 and 0.9 ms gives 0; a deadline already past is
    // raised to 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

} // namespace

SecureSocket::SecureSocket(const ServerSettings& settings)
    : CryptSocket(keyStreamFor(settings))
    , m_settings(settings)
    , m_cipher(settings.initialPassphrase, settings.keySalt)
{
}

SecureSocket::SecureSocket(int handle, const tov::socket::SocketAddress& peer, const ServerSettings& settings)
    : CryptSocket(handle, peer, keyStreamFor(settings))
    , m_settings(settings)
    , m_cipher(settings.initialPassphrase, settings.keySalt)
{
}

bool SecureSocket::hasPending()
{
    // Decrypted bytes, or wire bytes the TCP socket read ahead (the next frame).
    return (m_secure && bufferedBytes() != 0) || CryptSocket::hasPending();
}

bool SecureSocket::connectTo(const std::string& host, int port)
{
    // Bytes left from an earlier connection would otherwise be read as the new one's, and a new
    // connection starts unframed.
    m_plaintext.clear();
    m_readOffset = 0;
    m_secure = false;
    return CryptSocket::connectTo(host, port);
}

void SecureSocket::closeSocket()
{
    CryptSocket::closeSocket();
}

std::shared_ptr<tov::socket::TcpSocket> SecureSocket::create(
    int handle, const tov::socket::SocketAddress& peer)
{
    // The new socket copies the settings and builds its own cipher from the initial passphrase,
    // with secure mode off.
    return std::make_shared<SecureSocket>(handle, peer, m_settings);
}

bool SecureSocket::setPassphrase(const std::string& passphrase)
{
    if (m_cipher.deriveAesKey(passphrase))
        return true;
    close();
    return false;
}

bool SecureSocket::send(const void* data, std::size_t length, int milliseconds)
{
    if (!m_secure)
        return CryptSocket::send(data, length, milliseconds);
    // Four bytes are reserved so the cipher can append behind them and the prefix and ciphertext
    // leave in one send.
    m_sendFrame.assign(4, 0);
    const bool sealed = m_cipher.encryptAppend(static_cast<const std::uint8_t*>(data), length, m_sendFrame);
    const std::size_t n = m_sendFrame.size() - 4;
    // The server refuses longer frames; sending one would only desynchronise it.
    if (!sealed || n > kMaxFrameLength) {
        close();
        setLastError(-1, sealed ? "message too long" : "encrypt failed");
        return false;
    }
    // The prefix counts ciphertext only: a 20-byte message pads to 32 bytes, so the prefix is 20
    // 00 00 00 in hexadecimal and 36 bytes are sent.
    for (int i = 0; i < 4; ++i)
        m_sendFrame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    return TcpSocket::send(m_sendFrame.data(), m_sendFrame.size(), milliseconds);
}

bool SecureSocket::readFrame(Clock::time_point deadline)
{
    if (Clock::now() >= deadline) {
        // Part of a message is buffered; dropping only the rest would desynchronise the stream.
        close();
        setLastError(-1, "recv timeout");
        return false;
    }
    std::uint8_t prefix[4];
    // The remaining time can truncate to 0 just before the deadline, so at least 1 ms is passed
    // on.
    if (!TcpSocket::recv(prefix, sizeof prefix, std::max(remainingMs(deadline), 1)))
        return false;
    const std::uint32_t n = std::uint32_t { prefix[0] } | std::uint32_t { prefix[1] } << 8
        | std::uint32_t { prefix[2] } << 16 | std::uint32_t { prefix[3] } << 24;
    // Checked before the resize, since a 32-bit prefix could otherwise demand a buffer of almost 4
    // GiB.
    if (n > kMaxFrameLength) {
        // The cipher reports the other frame errors itself; this one is ours to tell.
        std::fprintf(stderr, "%s secure socket: frame of %u bytes is past the limit of %u, connection closed\n",
            tov::formatTime("%F %T").c_str(), static_cast<unsigned>(n), static_cast<unsigned>(kMaxFrameLength));
        close();
        setLastError(-1, "frame too long");
        return false;
    }
    m_receiveFrame.resize(n);
    if (!TcpSocket::recv(m_receiveFrame.data(), n, std::max(remainingMs(deadline), 1)))
        return false;
    if (m_readOffset == m_plaintext.size()) {
        m_plaintext.clear();
        m_readOffset = 0;
    } else if (m_readOffset > 0) {
        // Moves the unread tail to the front: with 10 of 16 bytes read, 6 remain and the offset
        // returns to 0.
        m_plaintext.erase(
            m_plaintext.begin(), m_plaintext.begin() + static_cast<std::ptrdiff_t>(m_readOffset));
        m_readOffset = 0;
    }
    const std::size_t before = m_plaintext.size();
    // A frame that adds no plaintext also counts as a failure, so each successful call brings
    // recv() at least one byte closer to its length.
    if (!m_cipher.decryptAppend(m_receiveFrame.data(), n, m_plaintext) || m_plaintext.size() == before) {
        close();
        setLastError(-1, "decrypt failed");
        return false;
    }
    return true;
}

bool SecureSocket::recv(void* data, std::size_t length, int milliseconds)
{
    if (!m_secure)
        return CryptSocket::recv(data, length, milliseconds);
    // One deadline covers all the frames of this call. A time-out of zero or less can be met only
    // from bytes already buffered; if they fall short, readFrame() closes the connection.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    while (bufferedBytes() < length) {
        // A message may be cut over several frames; every further frame must
        // come within what is left of the caller's time-out.
        if (!readFrame(deadline))
            return false;
    }
    // Nothing is consumed until the whole length is there. Asked for 100 with 60 buffered, a frame
    // of 50 makes 110, and 10 stay for the next call.
    std::copy_n(m_plaintext.begin() + static_cast<std::ptrdiff_t>(m_readOffset), length,
        static_cast<std::uint8_t*>(data));
    m_readOffset += length;
    return true;
}

} // namespace kren::server::socket
