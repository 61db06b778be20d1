// The secure socket's frame reader under the line protocol. The first input
// byte chooses the form: odd feeds the rest as raw bytes off the wire (length
// prefixes and ciphertext as they come); even cuts the rest into messages
// (each led by one length byte) and seals each as one frame under the
// session key, so that the reassembly of lines and payloads across frames
// is reached. Every input must end in failures or commands, never a crash
// or a hang.

#include "kren/server/AesCipher.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 16384)
        return 0;
    // The socket starts keyed by the settings' pass phrase; one derivation per
    // input keeps the run fast (each costs thousands of digests).
    static const kren::server::ServerSettings settings = [] {
        kren::server::ServerSettings made = kren::server::ServerSettings::defaults();
        made.initialPassphrase = "fuzz-passphrase!";
        return made;
    }();
    static kren::server::AesCipher cipher(settings.initialPassphrase, settings.keySalt);
    std::vector<std::uint8_t> wire;
    if (data[0] & 1) {
        wire.assign(data + 1, data + size);
    } else {
        for (std::size_t at = 1; at < size;) {
            const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
            const std::vector<std::uint8_t> sealed = cipher.encrypt(data + at + 1, length);
            const auto n = static_cast<std::uint32_t>(sealed.size());
            for (int i = 0; i < 4; ++i)
                wire.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
            wire.insert(wire.end(), sealed.begin(), sealed.end());
            at += 1 + length;
        }
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // At most 16 KiB plus prefixes: the pair's buffer takes it whole.
    const bool written
        = ::send(fds[1], wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size());
    ::shutdown(fds[1], SHUT_WR);
    if (written) {
        auto socket = std::make_shared<kren::server::socket::SecureSocket>(
            fds[0], tov::socket::SocketAddress {}, settings);
        socket->setSecure(true);
        tov::Command command;
        while (socket->isConnected() && socket->recvCommand(command, 50)) { }
    } else {
        ::close(fds[0]);
    }
    ::close(fds[1]);
    return 0;
}
