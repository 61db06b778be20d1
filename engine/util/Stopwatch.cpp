/*
 * Reads a replaceable millisecond clock and answers the time since the previous lap, keeping that
 * lap's time and unit between calls.
 */
#include "engine/util/Stopwatch.h"

#include <chrono>

namespace zek::util {

int64_t Stopwatch::steadyMilliseconds(void*)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void Stopwatch::setClock(Clock clock, void* state)
{
    m_clock = clock ? clock : &steadyMilliseconds;
    m_clockState = clock ? state : nullptr;
}

Duration Stopwatch::now() const
{
    return { static_cast<double>(m_clock(m_clockState)), 1000.0 };
}

Duration Stopwatch::lap()
{
    const double t = now().amount;
    Duration result { 0.0, 1.0 };
    if (m_last != 0.0) {
        // Rescales the stored time to milliseconds before subtracting: laps at 5000 and 5016 give
        // {16, 1000}.
        result = { t - (1000.0 / m_unit) * m_last, 1000.0 };
    }
    m_last = t;
    m_unit = 1000.0;
    return result;
}

} // namespace zek::util
