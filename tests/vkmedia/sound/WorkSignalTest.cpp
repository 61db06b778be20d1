#include "sound/WorkSignal.h"

#include <gtest/gtest.h>

namespace {

using vk::sound::WorkSignal;

TEST(WorkSignal, AWaitEndsAtOnceForAPostAfterWhatItHasSeen)
{
    WorkSignal signal;
    const std::uint64_t seen = signal.sequence();
    // Nothing posted: the deadline ends the wait.
    EXPECT_FALSE(signal.waitPost(seen, WorkSignal::Clock::now()));
    signal.post();
    EXPECT_NE(signal.sequence(), seen);
    // A post made before the wait began is not missed, with or without a deadline.
    EXPECT_TRUE(signal.waitPost(seen, WorkSignal::Clock::now()));
    EXPECT_TRUE(signal.waitPost(seen, WorkSignal::Clock::time_point::max()));
    EXPECT_FALSE(signal.waitPost(signal.sequence(), WorkSignal::Clock::now()));
}

} // namespace
