#include "engine/platform/wx/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

using zek::platform::wx::FramePacer;

namespace {

constexpr int64_t ms = 1'000'000;

// A clock that only moves when the pacer sleeps or the test says so.
struct FakeTime {
    int64_t now = 1000 * ms;
    std::vector<int64_t> sleeps;
    static int64_t clock(void* s) { return static_cast<FakeTime*>(s)->now; }
    static void sleep(int64_t ns, void* s)
    {
        auto* t = static_cast<FakeTime*>(s);
        t->sleeps.push_back(ns);
        t->now += ns;
    }
};

std::vector<int64_t> periodsFor(std::initializer_list<int> rates)
{
    std::vector<int64_t> result;
    for (int r : rates) {
        result.push_back(1'000'000'000 / r);
    }
    return result;
}

} // namespace

TEST(FramePacer, AllowedPeriodsFollowTheRate)
{
    FramePacer pacer;
    pacer.setRate(30);
    EXPECT_EQ(pacer.periods(), periodsFor({ 30, 20, 15, 12, 10, 6, 5, 4 }));
    pacer.setRate(59.95f);
    EXPECT_EQ(pacer.periods(), periodsFor({ 60, 30, 20, 15, 12, 10, 6, 5, 4 }));
    pacer.setRate(4);
    EXPECT_EQ(pacer.periods(), periodsFor({ 4 }));
    // 0 or less keeps what was there.
    pacer.setRate(0);
    pacer.setRate(-1);
    EXPECT_EQ(pacer.periods(), periodsFor({ 4 }));
    pacer.setRate(3);
    EXPECT_TRUE(pacer.periods().empty());
}

TEST(FramePacer, SleepStretchesOverrunsToTheNextAllowedPeriod)
{
    FramePacer pacer;
    pacer.setRate(60);
    const int64_t p60 = 1'000'000'000 / 60;
    const int64_t p30 = 1'000'000'000 / 30;
    struct Row {
        int64_t elapsed;
        int64_t sleep;
    };
    const Row rows[] = {
        { 10 * ms, p60 - 10 * ms }, // fits in 16.67 ms
        { 12 * ms, p30 - 12 * ms }, // 12 + 5 > 16.67: waits to 33.33 ms
        { p60 - 5 * ms, 5 * ms }, // exactly 5 ms in hand still fits
        { 0, 5 * ms }, // no measured time: the plain margin
        { 246 * ms, 5 * ms }, // beyond 4 fps minus the margin
        { 240 * ms, 250 * ms - 240 * ms }, // stretched to 4 fps
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed);
        EXPECT_EQ(pacer.sleepAfter(row.elapsed), row.sleep);
    }
    FramePacer empty;
    EXPECT_EQ(empty.sleepAfter(10 * ms), 5 * ms);
}

TEST(FramePacer, PaceSleepsFromTheFrameStartAndRestartsThePeriod)
{
    FakeTime time;
    FramePacer pacer;
    pacer.setClock(&FakeTime::clock, &FakeTime::sleep, &time);
    pacer.setRate(60);
    pacer.restart();
    time.now += 10 * ms;
    pacer.pace();
    ASSERT_EQ(time.sleeps.size(), 1u);
    EXPECT_EQ(time.now - 1000 * ms, 1'000'000'000 / 60);
    EXPECT_EQ(pacer.frameStart(), time.now);
    // A clock reading earlier than the frame start counts as no time.
    FakeTime back;
    FramePacer early;
    early.setClock(&FakeTime::clock, &FakeTime::sleep, &back);
    early.setRate(60);
    early.restart();
    back.now -= 3 * ms;
    early.pace();
    EXPECT_EQ(back.sleeps, std::vector<int64_t>({ 5 * ms }));
}

// A sleep that returns late by a set amount, as on a busy machine.
struct LateTime {
    int64_t now = 1000 * ms;
    int64_t late = 0;
    static int64_t clock(void* s) { return static_cast<LateTime*>(s)->now; }
    static void sleep(int64_t ns, void* s)
    {
        auto* t = static_cast<LateTime*>(s);
        t->now += ns + t->late;
    }
};

TEST(FramePacer, LateWakeUpsDoNotPushLaterFramesBack)
{
    const int64_t p60 = 1'000'000'000 / 60;
    struct Row {
        const char* what;
        int64_t late; // how late each sleep returns
        int64_t work; // each frame's own time
        int64_t frames;
        int64_t endsAt; // where the last frame period starts, from the first one's start
    };
    const Row rows[] = {
        // 0.7 ms late every time: still 60 periods in a second, not 58.
        { "slightly late", 7 * ms / 10, 3 * ms, 60, 60 * p60 },
        // Up to the margin the lateness is made up by the next frame.
        { "late by the margin", 5 * ms, 3 * ms, 30, 30 * p60 },
        // A frame that with the late start keeps less than the margin is stretched to 30 fps (the
        // first one had no late start to make up).
        { "late and long", 3 * ms, 9 * ms, 10, p60 + 9 * (1'000'000'000 / 30) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LateTime time;
        FramePacer pacer;
        pacer.setClock(&LateTime::clock, &LateTime::sleep, &time);
        pacer.setRate(60);
        pacer.restart();
        const int64_t first = pacer.frameStart();
        time.late = row.late;
        for (int64_t i = 0; i < row.frames; ++i) {
            time.now += row.work;
            pacer.pace();
        }
        EXPECT_EQ(pacer.frameStart() - first, row.endsAt);
    }
    // A stall longer than the margin starts the next period where the sleep returned.
    LateTime stalled;
    FramePacer pacer;
    pacer.setClock(&LateTime::clock, &LateTime::sleep, &stalled);
    pacer.setRate(60);
    pacer.restart();
    stalled.late = 40 * ms;
    stalled.now += 2 * ms;
    pacer.pace();
    EXPECT_EQ(pacer.frameStart(), stalled.now);
    EXPECT_EQ(pacer.frameStart(), 1000 * ms + p60 + 40 * ms);
}

TEST(FramePacer, TimeLeftEndsAtTheFastestPeriodLessTheMargin)
{
    const int64_t p60 = 1'000'000'000 / 60;
    const int64_t limit = 16 * ms;
    FakeTime time;
    FramePacer pacer;
    pacer.setClock(&FakeTime::clock, &FakeTime::sleep, &time);
    EXPECT_EQ(pacer.timeLeft(limit), limit); // no periods: only the limit
    pacer.setRate(60);
    pacer.restart();
    struct Row {
        int64_t elapsed;
        int64_t left;
    };
    const Row rows[] = {
        { 0, p60 - 5 * ms },
        { 3 * ms, p60 - 8 * ms },
        { p60 - 5 * ms, 0 },
        { 20 * ms, 0 }, // already over: nothing, never below 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.elapsed);
        time.now = pacer.frameStart() + row.elapsed;
        EXPECT_EQ(pacer.timeLeft(limit), row.left);
    }
    pacer.setRate(4); // the limit caps a long period
    time.now = pacer.frameStart();
    EXPECT_EQ(pacer.timeLeft(limit), limit);
}
