#pragma once
// Paces the frame loop to a fixed set of frame rates. The allowed periods are
// those of 60, 30, 20, 15, 12, 10, 6, 5 and 4 frames per second not faster than
// the asked rate; a frame that overruns a period is stretched to the next
// allowed one, keeping 5 ms in hand before the period's end. A period ends
// where it was due, not where the sleep happened to return: a wake-up late by
// no more than the margin is made up by the next frame instead of pushing
// every later frame back. Clock and sleep can be replaced so the decisions are
// testable without waiting.

#include <atomic>
#include <cstdint>
#include <vector>

namespace zek::platform::wx {

class FramePacer {
public:
    using Clock = int64_t (*)(void* state); // nanoseconds, monotonic
    using Sleeper = void (*)(int64_t nanoseconds, void* state);

    static constexpr int64_t marginNanoseconds = 5'000'000;

    FramePacer();

    // Rebuilds the periods for `framesPerSecond`; 0 or less keeps the list.
    void setRate(float framesPerSecond);
    const std::vector<int64_t>& periods() const { return m_periods; }

    // The sleep that follows a frame that took `elapsed` nanoseconds.
    int64_t sleepAfter(int64_t elapsed) const;
    // Sleeps to the next allowed period end, then starts the next frame period
    // there (at the wake-up when that came later than the margin).
    void pace();
    // How long the frame may still wait for something (the paint) without
    // missing the end of the fastest period, margin kept; `limit` without
    // periods. Never below 0.
    int64_t timeLeft(int64_t limit) const;
    // Starts a frame period now.
    void restart();

    void setClock(Clock clock, Sleeper sleeper, void* state);
    int64_t now() const { return m_clock(m_state); }
    int64_t frameStart() const { return m_frameStart.load(); }

private:
    std::vector<int64_t> m_periods;
    // Written by start on the window thread and by the frame loop.
    std::atomic<int64_t> m_frameStart { 0 };
    Clock m_clock;
    Sleeper m_sleeper;
    void* m_state = nullptr;
};

} // namespace zek::platform::wx
