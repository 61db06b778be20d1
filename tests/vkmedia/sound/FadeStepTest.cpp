#include "sound/FadeStep.h"

#include <gtest/gtest.h>

namespace {

using vk::sound::fadeToward;
using vk::sound::kFadePerSecond;

// Fades move by the time that passed: one late step covers what many small ones would.
TEST(FadeStep, MovesByElapsedTimeAndStopsAtTheTarget)
{
    struct Case {
        float value, target, seconds, expected;
    };
    const float block = 0.06f / kFadePerSecond; // the time of one nominal block
    const Case cases[] = {
        { 1.0f, 0.0f, block, 0.94f }, // one block: the old per-block step
        { 1.0f, 0.0f, 5 * block, 0.70f },
        { 1.0f, 0.0f, 1.0f, 0.0f }, // a starved second: the whole fade at once
        { 0.0f, 1.0f, 0.5f, 0.5f * kFadePerSecond }, { 0.3f, 1.0f, 30.0f, 1.0f }, // never past the target
        { 0.5f, 0.5f, 1.0f, 0.5f }, { 0.5f, 0.0f, -1.0f, 0.5f }, // a clock that went back moves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " -> " << c.target << " over " << c.seconds);
        EXPECT_NEAR(fadeToward(c.value, c.target, c.seconds), c.expected, 1e-5f);
    }
}

} // namespace
