/*
 * Times three begin/end pairs on a fake clock and checks the figures kept under their name. Clock
 * ticks are milliseconds and the results seconds: 10 + 30 + 20 = 60 ticks give 0.060.
 */
#include "engine/util/Profiler.h"

#include <gtest/gtest.h>

using zek::util::Profiler;

namespace {
int64_t fakeClock(void* state)
{
    return *static_cast<int64_t*>(state);
}
} // namespace

TEST(Profiler, EndAccumulatesTheTimeSinceBegin)
{
    int64_t now = 1000;
    Profiler profiler;
    profiler.setClock(&fakeClock, &now);
    const int steps[] = { 10, 30, 20 };
    for (const int step : steps) {
        profiler.begin("Update");
        now += step;
        profiler.end("Update");
        now += 100; // time between steps does not count
    }
    const auto entry = profiler.entry("Update");
    EXPECT_EQ(entry.count, 3);
    EXPECT_DOUBLE_EQ(entry.total, 0.060);
    EXPECT_DOUBLE_EQ(entry.minimum, 0.010);
    EXPECT_DOUBLE_EQ(entry.maximum, 0.030);
    // A name that was never begun answers an empty entry.
    EXPECT_EQ(profiler.entry("Render").count, 0);
}
