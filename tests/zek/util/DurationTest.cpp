/*
 * Checks Duration, an amount counted in units per second, and Stopwatch, whose laps are such
 * durations. A clock function reading a test variable makes the laps exact.
 */
#include "engine/util/Duration.h"
#include "engine/util/Stopwatch.h"

#include <gtest/gtest.h>

using zek::util::Duration;
using zek::util::Stopwatch;

TEST(Duration, ComparesAndAddsAcrossUnits)
{
    // One sixtieth of a second is about 16.67 ms, so it must sort between the other two although
    // the units differ.
    const Duration frame { 1, 60 };
    const Duration ms16 { 16, 1000 };
    const Duration ms17 { 17, 1000 };
    EXPECT_TRUE(ms16 < frame);
    EXPECT_TRUE(frame < ms17);
    EXPECT_TRUE(sameLength(Duration { 0.5, 1 }, Duration { 500, 1000 }));
    EXPECT_DOUBLE_EQ(Duration({ 30, 60 }).seconds(), 0.5);

    Duration elapsed { 0, 1 };
    // The sum keeps the unit of the left side: 250/1000 + 15/60 = 0.25 + 0.25 = 0.5 at unit 1.
    elapsed += Duration { 250, 1000 };
    elapsed += Duration { 15, 60 };
    EXPECT_DOUBLE_EQ(elapsed.amount, 0.5);
    EXPECT_EQ(elapsed.unit, 1);
    EXPECT_DOUBLE_EQ(Duration({ 2, 1 }).in(1000), 2000);
    // A unit of zero counts as no time instead of infinity.
    EXPECT_EQ(Duration({ 5, 0 }).seconds(), 0);
}

namespace {
int64_t fakeClock(void* state) { return *static_cast<int64_t*>(state); }
}

TEST(Stopwatch, LapsReportMillisecondsSinceThePreviousLap)
{
    int64_t now = 5000;
    Stopwatch watch;
    watch.setClock(&fakeClock, &now);
    // With no earlier lap to measure from, the first one reports 0, not 5000.
    const Duration first = watch.lap();
    EXPECT_EQ(first.amount, 0);
    EXPECT_EQ(first.unit, 1);
    now += 16;
    const Duration second = watch.lap();
    EXPECT_EQ(second.amount, 16);
    EXPECT_EQ(second.unit, 1000);
    EXPECT_EQ(watch.now().amount, 5016);
    now += 0;
    EXPECT_EQ(watch.lap().amount, 0);
}

TEST(Stopwatch, SteadyClockNeverRunsBackwards)
{
    Stopwatch watch;
    watch.lap();
    EXPECT_GE(watch.lap().amount, 0);
}
