/*
 * Guards the last error with its own mutex; code and text are replaced under one lock, and
 * clearing stores code 0 with an empty text.
 */
#include "tov/socket/Socket.h"

namespace tov::socket {

Socket::~Socket() = default;

int Socket::lastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

std::string Socket::lastErrorText() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastErrorText;
}

void Socket::setLastError(int code, std::string text)
{
    std::lock_guard lock(m_errorMutex);
    m_lastError = code;
    m_lastErrorText = std::move(text);
}

void Socket::clearLastError()
{
    setLastError(0, {});
}

} // namespace tov::socket
