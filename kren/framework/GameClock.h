#pragma once
// The game's clock: milliseconds since 1970 (UTC), advanced once per frame by the steady clock and
// set from the server's time. Whole milliseconds are added and the remainder is carried to the next
// advance, so the clock keeps pace with the steady clock however short the frames are.
//
// Threads: the frame thread advances it; the web-service worker sets the server time; any thread reads.

#include <cstdint>
#include <mutex>

namespace kren::framework {

class GameClock {
public:
    // `wallMilliseconds` since 1970 at the steady time `steadyNanoseconds`.
    GameClock(int64_t wallMilliseconds, int64_t steadyNanoseconds);

    // Adds the whole milliseconds elapsed since the last advance.
    void advance(int64_t steadyNanoseconds);
    // A server time of 0 or below is ignored, and so is one whose milliseconds do not fit (logged).
    void setServerTime(int64_t seconds, int64_t steadyNanoseconds);

    int64_t milliseconds() const;
    // Milliseconds / 1000, integer division.
    int64_t seconds() const;

private:
    mutable std::mutex m_mutex;
    int64_t m_milliseconds;
    int64_t m_base;
};

} // namespace kren::framework
