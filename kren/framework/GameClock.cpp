#include "kren/framework/GameClock.h"

#include "tov/FormatTime.h"

#include <cstdio>
#include <limits>

namespace kren::framework {

namespace {
constexpr int64_t nanosecondsPerMillisecond = 1'000'000;
// Seconds whose milliseconds still fit the clock.
constexpr int64_t maxServerSeconds = std::numeric_limits<int64_t>::max() / 1000;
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
    if (seconds > maxServerSeconds) {
        // A reply header's number, not a time: the clock keeps its own.
        std::fprintf(stderr, "%s WARN | server time out of range ignored: %lld\n", tov::formatTime("%F %T").c_str(),
            static_cast<long long>(seconds));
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
