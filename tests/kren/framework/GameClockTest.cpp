#include "kren/framework/GameClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The reply header's "time" reaches the clock as it stands on the wire: any
// 64-bit number. One that is no time leaves the clock as it was.
TEST(GameClock, ServerTimesThatAreNoTimeLeaveTheClockAlone)
{
    struct Case {
        int64_t seconds;
        int64_t expectedMilliseconds; // after the set, with the clock at 7'000 before it
    };
    const Case cases[] = {
        // Accepted
        { 1, 1'000 },
        { 1'700'000'000, 1'700'000'000'000 },
        { kMax / 1000, kMax / 1000 * 1000 },
        // Ignored: not after 1970
        { 0, 7'000 },
        { -5, 7'000 },
        // Ignored: the milliseconds would not fit
        { kMax / 1000 + 1, 7'000 },
        { kMax, 7'000 },
    };
    for (const Case& c : cases) {
        kren::framework::GameClock clock(7'000, 0);
        testing::internal::CaptureStderr();
        clock.setServerTime(c.seconds, 0);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(clock.milliseconds(), c.expectedMilliseconds) << c.seconds;
        const bool outOfRange = c.seconds > kMax / 1000;
        EXPECT_EQ(logged.find("server time out of range") != std::string::npos, outOfRange) << logged;
        // The clock goes on from where it stands.
        clock.advance(2'000'000);
        EXPECT_EQ(clock.milliseconds(), c.expectedMilliseconds + 2) << c.seconds;
    }
}

} // namespace
