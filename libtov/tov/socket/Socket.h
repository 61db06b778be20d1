#pragma once

// Base of the connections: the send lock and the last error of a socket.
// Error codes are the system's errno values, or -1 for the library's own
// failures with texts such as "no such host" or "recv timeout".

#include <mutex>
#include <string>

namespace tov::socket {

class Socket {
public:
    Socket() = default;
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // 0 after a clean step, an errno value, or -1 for the library's own failures.
    int lastError() const;
    std::string lastErrorText() const;
    void setLastError(int code, std::string text);
    void clearLastError();

protected:
    // Held while a command is written and while a connection is made.
    std::mutex m_sendMutex;

private:
    mutable std::mutex m_errorMutex; // the error is read by the owner while the socket thread writes it
    int m_lastError = 0;
    std::string m_lastErrorText;
};

} // namespace tov::socket
