#include "engine/util/Signal.h"

#include <gtest/gtest.h>

using zek::util::Signal;

TEST(Signal, TimedWaitReportsAndClearsTheFlag)
{
    Signal signal;
    // 0 and negative do not wait: they answer the flag at once and clear it.
    EXPECT_FALSE(signal.timedWait(0));
    signal.set();
    EXPECT_TRUE(signal.timedWait(0));
    EXPECT_FALSE(signal.timedWait(-5));
    signal.set();
    EXPECT_TRUE(signal.timedWait(1000));
    // A short bounded wait that nobody sets ends with false.
    EXPECT_FALSE(signal.timedWait(5));
    signal.set();
    signal.wait();
    EXPECT_FALSE(signal.timedWait(0));
}
