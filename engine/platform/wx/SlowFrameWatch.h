#pragma once
// Tells the frames of the frame loop that took longer than a threshold once the scene is loaded, on
// the loop's own clock (the pacer's). A frame counts when no scene was loading at its start nor at
// its end: the frames of a load, and the one in which a load ends, belong to the loading screen; the
// first frame that starts after the load counts.

#include "engine/platform/wx/FramePacer.h"

#include <cstdint>
#include <optional>

namespace zek::platform::wx {

class SlowFrameWatch {
public:
    static constexpr int64_t thresholdNanoseconds = 100'000'000;

    explicit SlowFrameWatch(const FramePacer& clock)
        : m_clock(clock)
    {
    }

    // At a frame's start.
    void begin(bool loading);
    // At the frame's end: its duration when it was longer than the threshold after loading; none
    // otherwise, and none without a start.
    std::optional<int64_t> end(bool loading);

private:
    const FramePacer& m_clock;
    std::optional<int64_t> m_start;
    bool m_loadingAtStart = false;
};

// The warning line of a slow frame on standard error.
void logSlowFrame(int64_t nanoseconds);

} // namespace zek::platform::wx
