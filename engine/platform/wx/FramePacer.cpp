/*
 * Sleeps out the rest of each frame so that it ends on one of a list of periods. setRate builds
 * that list fastest first, sleepAfter picks from it, and pace sleeps and moves the frame start
 * that timeLeft measures from. Each time reading goes through the replaceable clock.
 */
#include "engine/platform/wx/FramePacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zek::platform::wx {

namespace {

int64_t steadyNanoseconds(void*)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepNanoseconds(int64_t nanoseconds, void*)
{
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

constexpr int allowedRates[] = { 60, 30, 20, 15, 12, 10, 6, 5, 4 };

} // namespace

FramePacer::FramePacer()
    : m_clock(&steadyNanoseconds)
    , m_sleeper(&sleepNanoseconds)
{
}

void FramePacer::setClock(Clock clock, Sleeper sleeper, void* state)
{
    m_clock = clock ? clock : &steadyNanoseconds;
    m_sleeper = sleeper ? sleeper : &sleepNanoseconds;
    m_state = state;
}

void FramePacer::setRate(float framesPerSecond)
{
    // Written as a negation so that NaN is turned away as well.
    if (!(framesPerSecond > 0.0f)) {
        return;
    }
    m_periods.clear();
    // 59.95 counts as 60.
    const auto n = static_cast<int64_t>(framesPerSecond + 0.1f);
    // The descending rates give ascending periods: 25 yields 50 ms first, then 66.7 ms. Below
    // about 3.9 the list stays empty.
    for (const int d : allowedRates) {
        if (d <= n) {
            m_periods.push_back(1'000'000'000 / d);
        }
    }
}

int64_t FramePacer::sleepAfter(int64_t elapsed) const
{
    if (m_periods.empty() || elapsed == 0) {
        return marginNanoseconds;
    }
    for (const int64_t period : m_periods) {
        // At 60, 10 ms of work sleeps 6.67 ms; 12 ms misses the margin and sleeps 21.33 ms, to the
        // 33.33 ms period.
        if (period >= elapsed + marginNanoseconds) {
            return period - elapsed;
        }
    }
    return marginNanoseconds;
}

void FramePacer::pace()
{
    const int64_t start = m_frameStart.load();
    const int64_t elapsed = std::max<int64_t>(0, now() - start);
    const int64_t sleep = sleepAfter(elapsed);
    if (sleep > 0) {
        m_sleeper(sleep, m_state);
    }
    const int64_t woke = now();
    const int64_t due = start + elapsed + sleep;
    // On a busy machine the sleep returns a little late; starting the next
    // period at the wake-up would stretch every frame by that much.
    m_frameStart.store(elapsed > 0 && due <= woke && woke - due <= marginNanoseconds ? due : woke);
}

int64_t FramePacer::timeLeft(int64_t limit) const
{
    if (m_periods.empty()) {
        return limit;
    }
    const int64_t elapsed = std::max<int64_t>(0, now() - m_frameStart.load());
    // The limit must not be negative, since clamp needs ordered bounds.
    return std::clamp<int64_t>(m_periods.front() - marginNanoseconds - elapsed, 0, limit);
}

void FramePacer::restart()
{
    m_frameStart.store(now());
}

} // namespace zek::platform::wx
