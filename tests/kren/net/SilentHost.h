#pragma once

// A loopback host that never answers a connect: a listening socket whose accept queue is filled by
// connections nobody accepts, so the kernel drops every further SYN and a connect waits until its own
// time-out. `release` closes the listener: the next SYN the waiting connect retransmits is refused.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace qvtest {

class SilentHost {
public:
    SilentHost()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        // Fill the queue until a connect no longer completes: that one is the proof of silence.
        for (int filled = 0; filled < 16; ++filled) {
            const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (probe < 0) {
                return;
            }
            m_fillers.push_back(probe);
            if (::connect(probe, reinterpret_cast<sockaddr*>(&address), length) == 0) {
                continue;
            }
            pollfd entry { probe, POLLOUT, 0 };
            if (::poll(&entry, 1, 200) == 0) {
                m_port = ntohs(address.sin_port);
                return;
            }
        }
    }
    ~SilentHost()
    {
        release();
        for (const int fd : m_fillers) {
            ::close(fd);
        }
    }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

    // 0 when the queue could not be made to stay full.
    int port() const { return m_port; }

    void release()
    {
        if (m_listener >= 0) {
            ::close(m_listener);
            m_listener = -1;
        }
    }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace qvtest
