#include "kren/framework/GameClock.h"

namespace kren::framework {

namespace {
constexpr int64_t nanosecondsPerMillisecond = 1'000'000;
}

GameClock::GameClock(int64_t wallMilliseconds, int64_t steadyNanoseconds)
    : m_milliseconds(wallMilliseconds)
    , m_base(steadyNanoseconds)
{
}

void GameClock::advance(int64_t steadyNanoseconds)
{
    std::lock_guard lock(m_mutex);
    const int64_t elapsed = (steadyNanoseconds - m_base) / nanosecondsPerMillisecond;
    if (elapsed >= 1) {
        m_milliseconds += elapsed;
        // The base moves by the whole milliseconds only: the part below one stays for the next frame.
        m_base += elapsed * nanosecondsPerMillisecond;
    }
}

void GameClock::setServerTime(int64_t seconds, int64_t steadyNanoseconds)
{
    if (seconds <= 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_milliseconds = seconds * 1000;
    m_base = steadyNanoseconds;
}

int64_t GameClock::milliseconds() const
{
    std::lock_guard lock(m_mutex);
    return m_milliseconds;
}

int64_t GameClock::seconds() const
{
    return milliseconds() / 1000;
}

} // namespace kren::framework
