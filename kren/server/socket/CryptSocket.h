#pragma once

// The game-server TCP connection with every byte XORed with the shared key
// stream by its stream position, in both directions. Each direction keeps its
// own position; both restart at 0 on every connect, and each advances by the
// bytes actually moved, so the wire bytes do not depend on how the line
// protocol cuts the stream into calls. A failed transfer leaves its position
// where it was.
//
// Threads: as the TCP socket: the connection's socket thread sends and
// receives, and the positions are touched only by it (and by `connectTo`,
// which runs while no socket thread does). The key stream is read-only.

#include "kren/server/xorsql/XorCrypter.h"
#include "tov/socket/TcpSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kren::server {
struct ServerSettings;
}

namespace kren::server::socket {

class CryptSocket : public tov::socket::TcpSocket {
public:
    using KeyStream = std::shared_ptr<const xorsql::XorCrypter>;

    // The process-wide key stream, keyed on first use from the default settings.
    static const KeyStream& crypter();
    // `crypter()` when the settings name its key stream, else a key stream of their own.
    static KeyStream keyStreamFor(const ServerSettings& settings);

    explicit CryptSocket(KeyStream keyStream = crypter());
    CryptSocket(int handle, const tov::socket::SocketAddress& peer, KeyStream keyStream = crypter());

    bool connectTo(const std::string& host, int port) override;
    bool send(const void* data, std::size_t length, int milliseconds) override;
    bool recv(void* data, std::size_t length, int milliseconds) override;
    std::shared_ptr<tov::socket::TcpSocket> create(
        int handle, const tov::socket::SocketAddress& peer) override;

    std::uint32_t sendPosition() const { return m_sendPosition; }
    std::uint32_t receivePosition() const { return m_receivePosition; }

protected:
    const KeyStream& keyStream() const { return m_keyStream; }

private:
    std::uint32_t advance(std::uint32_t position, std::size_t length) const;

    KeyStream m_keyStream;
    std::uint32_t m_sendPosition = 0;
    std::uint32_t m_receivePosition = 0;
    std::vector<std::uint8_t> m_sendCopy; // keeps the caller's bytes unchanged
};

} // namespace kren::server::socket
