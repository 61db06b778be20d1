/*
 * Captures standard output to check that the debug log is silent while switched off, and that the
 * line variant adds the newline the plain one leaves to its caller.
 */
#include "sound/DebugPrint.h"

#include <gtest/gtest.h>

#include <string>

namespace vk::sound {
namespace {

TEST(DebugPrint, WritesOnlyWhileEnabledAndCutsAt1023Characters)
{
    testing::internal::CaptureStdout();
    debugPrint("hidden %d\n", 1);
    setDebugLogEnabled(true);
    debugPrint("SoundTaskManager Initialized thnum = %d\n", 3);
    debugPrintLine("movie line");
    // The cut text ends after 1023 characters with no newline added.
    debugPrint("%s", std::string(3000, 'z').c_str());
    setDebugLogEnabled(false);
    debugPrintLine("hidden too");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "SoundTaskManager Initialized thnum = 3\nmovie line\n" + std::string(1023, 'z'));
}

} // namespace
} // namespace vk::sound
