#pragma once

// The socket of the game-server connection. Until the game-server client
// switches it to secure mode it is the scrambled socket; from then on every
// send call becomes one frame on the plain TCP stream:
//
//   4 bytes  N, little-endian: ciphertext bytes that follow (at most 0x3FFFFF)
//   N bytes  AES-256-CBC ciphertext of the message, PKCS#7 padded
//
// and received frames are decrypted into a plaintext buffer that the line
// reader drains byte by byte. A read that needs more than the buffered bytes
// reads further frames until it has them or its time-out runs out, so a
// payload the server splits over two frames stays in step. A length of
// 0x400000 or more, a frame that does not decrypt, or a failed encryption
// closes the connection.
//
// Threads: only the connection's socket thread sends and receives, and the
// game-server client derives the key and switches secure mode on from that
// thread (inside its handling of "loginok"); `connectTo` runs while no socket
// thread does. The secure flag is atomic so that other threads may read it.

#include "kren/server/AesCipher.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/CryptSocket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kren::server::socket {

class SecureSocket : public CryptSocket {
public:
    static constexpr std::uint32_t kMaxFrameLength = 0x3FFFFF;

    explicit SecureSocket(const ServerSettings& settings = ServerSettings::defaults());
    SecureSocket(int handle, const tov::socket::SocketAddress& peer,
        const ServerSettings& settings = ServerSettings::defaults());

    bool hasPending() override;
    bool connectTo(const std::string& host, int port) override;
    bool send(const void* data, std::size_t length, int milliseconds) override;
    bool recv(void* data, std::size_t length, int milliseconds) override;
    void closeSocket() override;
    std::shared_ptr<tov::socket::TcpSocket> create(
        int handle, const tov::socket::SocketAddress& peer) override;

    // Derives a new key and IV; on failure closes the connection.
    bool setPassphrase(const std::string& passphrase);
    void setSecure(bool secure) { m_secure = secure; }
    bool isSecure() const { return m_secure; }
    std::size_t bufferedBytes() const { return m_plaintext.size() - m_readOffset; }

private:
    bool readFrame(std::chrono::steady_clock::time_point deadline);

    ServerSettings m_settings;
    AesCipher m_cipher;
    // Decrypted bytes not yet read start at m_readOffset; the read part is
    // dropped when the buffer runs empty or before it grows.
    std::vector<std::uint8_t> m_plaintext;
    std::size_t m_readOffset = 0;
    std::vector<std::uint8_t> m_sendFrame; // reused for each frame sent
    std::vector<std::uint8_t> m_receiveFrame; // reused for each frame received
    std::atomic<bool> m_secure { false };
};

} // namespace kren::server::socket
