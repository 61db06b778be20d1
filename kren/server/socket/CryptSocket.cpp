/*
 * Scrambles outgoing bytes in a private copy and unscrambles incoming bytes in the caller's
 * buffer, leaving the transfer itself to the TCP socket. Each direction's position runs modulo the
 * key stream's length and carries over between calls, so both ends must have counted the same
 * bytes to stay readable. Sockets whose settings match the defaults share one key stream.
 */
#include "kren/server/socket/CryptSocket.h"

#include "kren/server/ServerSettings.h"

#include <algorithm>

namespace kren::server::socket {

const CryptSocket::KeyStream& CryptSocket::crypter()
{
    // A local static is initialised once even if several threads arrive together, and later
    // callers share that object.
    static const KeyStream shared = std::make_shared<const xorsql::XorCrypter>(
        ServerSettings::defaults().keyStreamSeed, ServerSettings::defaults().keyStreamLength);
    return shared;
}

CryptSocket::KeyStream CryptSocket::keyStreamFor(const ServerSettings& settings)
{
    const ServerSettings& defaults = ServerSettings::defaults();
    if (settings.keyStreamSeed == defaults.keyStreamSeed
        && settings.keyStreamLength == defaults.keyStreamLength)
        return crypter();
    return std::make_shared<const xorsql::XorCrypter>(settings.keyStreamSeed, settings.keyStreamLength);
}

// A null key stream is replaced by the shared one, so later uses of m_keyStream need no check.
CryptSocket::CryptSocket(KeyStream keyStream)
    : m_keyStream(keyStream ? std::move(keyStream) : crypter())
{
}

CryptSocket::CryptSocket(int handle, const tov::socket::SocketAddress& peer, KeyStream keyStream)
    : TcpSocket(handle, peer)
    , m_keyStream(keyStream ? std::move(keyStream) : crypter())
{
}

std::uint32_t CryptSocket::advance(std::uint32_t position, std::size_t length) const
{
    const std::size_t size = m_keyStream->keyStream().size();
    if (size == 0)
        return position;
    // The 64-bit sum cannot wrap before the modulo. With a size of 1000, position 900 and length
    // 2300, 300 is added and the result is 200.
    return static_cast<std::uint32_t>((std::uint64_t { position } + length % size) % size);
}

bool CryptSocket::connectTo(const std::string& host, int port)
{
    m_sendPosition = 0;
    m_receivePosition = 0;
    return TcpSocket::connectTo(host, port);
}

bool CryptSocket::send(const void* data, std::size_t length, int milliseconds)
{
    if (length == 0)
        return TcpSocket::send(data, 0, milliseconds);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_sendCopy.assign(bytes, bytes + length);
    // The key index is taken modulo the key length, so a long buffer is
    // scrambled in pieces whose position arithmetic stays within 32 bits.
    std::uint32_t position = m_sendPosition;
    for (std::size_t done = 0; done < length;) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(length - done, 1u << 30));
        m_keyStream->encrypt(m_sendCopy.data() + done, piece, position);
        position = advance(position, piece);
        done += piece;
    }
    if (!TcpSocket::send(m_sendCopy.data(), length, milliseconds))
        return false;
    // The loop advanced only a local position; storing it after the send succeeded is what leaves
    // a failed send uncounted.
    m_sendPosition = position;
    return true;
}

bool CryptSocket::recv(void* data, std::size_t length, int milliseconds)
{
    if (!TcpSocket::recv(data, length, milliseconds))
        return false;
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (std::size_t done = 0; done < length;) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(length - done, 1u << 30));
        // The bytes have already arrived and nothing below can fail, so the member position is
        // advanced directly.
        m_keyStream->decrypt(bytes + done, piece, m_receivePosition);
        m_receivePosition = advance(m_receivePosition, piece);
        done += piece;
    }
    return true;
}

std::shared_ptr<tov::socket::TcpSocket> CryptSocket::create(
    int handle, const tov::socket::SocketAddress& peer)
{
    // The new socket shares the key stream but counts its own positions from 0.
    return std::make_shared<CryptSocket>(handle, peer, m_keyStream);
}

} // namespace kren::server::socket
