#include "engine/platform/wx/SlowFrameWatch.h"

#include <gtest/gtest.h>

#include <optional>

using zek::platform::wx::FramePacer;
using zek::platform::wx::SlowFrameWatch;

namespace {

constexpr int64_t ms = 1'000'000;

// The loop's clock, moved only by the test.
struct FakeTime {
    int64_t now = 5000 * ms;
    static int64_t clock(void* s) { return static_cast<FakeTime*>(s)->now; }
    static void sleep(int64_t, void*) {}
};

} // namespace

// A frame is reported when it took longer than 100 ms and no scene was loading at its start or its
// end; the duration is the one on the loop's clock.
TEST(SlowFrameWatch, ReportsOnlyLongFramesAfterLoading)
{
    struct Case {
        bool loadingAtStart;
        bool loadingAtEnd;
        int64_t duration;
        std::optional<int64_t> reported;
    };
    const Case cases[] = {
        { false, false, 16 * ms, std::nullopt },
        { false, false, 100 * ms, std::nullopt }, // the threshold itself is no slow frame
        { false, false, 100 * ms + 1, 100 * ms + 1 },
        { false, false, 350 * ms, 350 * ms },
        { true, true, 900 * ms, std::nullopt }, // a load's own frame
        { true, false, 900 * ms, std::nullopt }, // the frame in which the load ends
        { false, true, 900 * ms, std::nullopt }, // the frame in which a new load begins
    };
    for (const Case& c : cases) {
        FakeTime time;
        FramePacer pacer;
        pacer.setClock(&FakeTime::clock, &FakeTime::sleep, &time);
        SlowFrameWatch watch(pacer);
        watch.begin(c.loadingAtStart);
        time.now += c.duration;
        EXPECT_EQ(watch.end(c.loadingAtEnd), c.reported)
            << c.loadingAtStart << " " << c.loadingAtEnd << " " << c.duration;
    }
}

// Frame by frame as the loop runs: the long frames of a load pass, the first long frame that starts
// after it is reported, and an end without a start reports nothing.
TEST(SlowFrameWatch, TheFirstFrameAfterALoadCounts)
{
    FakeTime time;
    FramePacer pacer;
    pacer.setClock(&FakeTime::clock, &FakeTime::sleep, &time);
    SlowFrameWatch watch(pacer);
    EXPECT_EQ(watch.end(false), std::nullopt);
    const auto frame = [&](bool loading, int64_t duration, bool loadingAfter) {
        watch.begin(loading);
        time.now += duration;
        return watch.end(loadingAfter);
    };
    EXPECT_EQ(frame(true, 500 * ms, true), std::nullopt);
    EXPECT_EQ(frame(true, 400 * ms, false), std::nullopt);
    EXPECT_EQ(frame(false, 120 * ms, false), 120 * ms);
    EXPECT_EQ(frame(false, 16 * ms, false), std::nullopt);
    // Each end closes its frame: a second end has no start.
    EXPECT_EQ(watch.end(false), std::nullopt);
}
