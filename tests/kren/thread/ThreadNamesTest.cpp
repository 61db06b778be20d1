// Threads carry the name of their job in /proc (what top -H and ps -L show): the naming helpers cut
// a long name to the 15 characters Linux keeps, and the capture thread names itself as it starts.

#include "../support/CaptureFakes.h"

#include "WaitFor.h"

#include "engine/util/ThreadName.h"
#include "kren/capture/Capture.h"
#include "tov/thread/ThreadName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string nameOf(const std::filesystem::path& task)
{
    std::ifstream in(task / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool someThreadIsNamed(const std::string& name)
{
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        if (nameOf(task.path()) == name)
            return true;
    }
    return false;
}

std::string ownName()
{
    return nameOf("/proc/thread-self");
}

} // namespace

TEST(ThreadNames, TheHelpersNameTheCallingThreadAndCutLongNames)
{
    std::string engineName;
    std::string libraryName;
    std::thread engine([&] {
        zek::util::nameCurrentThread("zek_frame");
        engineName = ownName();
    });
    std::thread library([&] {
        tov::thread::nameCurrentThread("a_name_longer_than_fifteen");
        libraryName = ownName();
    });
    engine.join();
    library.join();
    EXPECT_EQ(engineName, "zek_frame");
    EXPECT_EQ(libraryName, "a_name_longer_t");
}

TEST(ThreadNames, TheCaptureThreadNamesItself)
{
    auto listener = std::make_shared<krentest::RecordingListener>();
    kren::capture::Capture::Devices devices;
    devices.camera = std::make_shared<krentest::FakeCamera>(0);
    auto capture = std::make_unique<kren::capture::Capture>(nullptr, listener, false, std::move(devices));
    capture->start();
    EXPECT_TRUE(qvtest::waitFor([] { return someThreadIsNamed("kren_capture"); }));
    capture->stop();
}
