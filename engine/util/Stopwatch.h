#pragma once
// Measures the time between laps in whole milliseconds of the steady clock.
// The clock can be replaced, so frame-time code is testable without sleeping.

#include "engine/util/Duration.h"

#include <cstdint>

namespace zek::util {

class Stopwatch {
public:
    // Whole milliseconds of a monotonic clock.
    using Clock = int64_t (*)(void* state);

    Stopwatch() = default;

    // {milliseconds, 1000} of the clock.
    Duration now() const;
    // Time since the previous lap, {ms, 1000}; the first lap answers {0, 1}.
    Duration lap();

    // Replaces the clock; `state` is passed back to it. Tests only.
    void setClock(Clock clock, void* state);
    static int64_t steadyMilliseconds(void* state);

    double last() const { return m_last; }
    double unit() const { return m_unit; }

private:
    // Time of the previous lap in `m_unit` units per second; 0 = never lapped.
    double m_last = 0.0;
    double m_unit = 1.0;
    Clock m_clock = &steadyMilliseconds;
    void* m_clockState = nullptr;
};

} // namespace zek::util
