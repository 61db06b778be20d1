// A capture without any camera, driven cycle by cycle with a scripted clock: after a few quick
// searches the cameras are searched on a back-off instead of on every frame cycle, a failure is
// still posted every second, one log line says no camera was found, a camera plugged in later is
// still found, and the system camera opens a missing device without the video library's warning.

#include "../support/CaptureFakes.h"

#include "kren/capture/Capture.h"
#include "kren/event/FailCaptureEvent.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using kren::capture::Capture;

struct NoCameraRig {
    NoCameraRig()
    {
        context->getOption().editFilterList([](std::vector<int>& list) { list = { 1 }; });
        Capture::Devices devices;
        devices.camera = camera;
        devices.clock = clock.function();
        devices.detector = std::make_unique<krentest::ScriptedDetector>(faces);
        capture = std::make_unique<Capture>(context, listener, false, std::move(devices));
    }

    // A frame cycle every second, the first at once.
    void runSeconds(int seconds)
    {
        for (int second = 0; second < seconds; ++second) {
            capture->cycle();
            clock.advanceMilliseconds(1000);
        }
    }
    // The searches so far: each one tries index 0 first.
    std::size_t searches() const
    {
        std::size_t count = 0;
        for (const int index : camera->openCalls())
            count += index == 0 ? 1 : 0;
        return count;
    }
    int failEvents() const
    {
        context->updateFrame();
        return context->front().count<kren::event::FailCaptureEvent>();
    }

    std::shared_ptr<krentest::CaptureContext> context = krentest::makeCaptureContext();
    krentest::CaptureClock clock;
    std::shared_ptr<krentest::FakeCamera> camera = std::make_shared<krentest::FakeCamera>(0);
    std::shared_ptr<std::vector<cv::Rect>> faces = std::make_shared<std::vector<cv::Rect>>();
    std::shared_ptr<krentest::RecordingListener> listener
        = std::make_shared<krentest::RecordingListener>(clock);
    std::unique_ptr<Capture> capture;
};

int countOf(const std::string& text, const std::string& needle)
{
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(CaptureNoCamera, TheCamerasAreSearchedOnABackOffAndTheMissingCameraIsLoggedOnce)
{
    NoCameraRig rig;
    testing::internal::CaptureStderr();
    rig.capture->begin();
    rig.runSeconds(120);
    const std::string log = testing::internal::GetCapturedStderr();

    // At the start, on the next five frame cycles, then after 2, 4, 8, 16 and 32 s, then every 32 s:
    // at 0 s (start), 0, 1, 2, 3, 4, 6, 10, 18, 34, 66 and 98 s.
    EXPECT_EQ(rig.searches(), 12U);
    EXPECT_EQ(rig.failEvents(), 120); // still one failure a second for the screens
    EXPECT_EQ(rig.capture->cameraCount(), 0);
    EXPECT_EQ(countOf(log, "capture: no camera found"), 1) << log;
    EXPECT_EQ(rig.context->getOption().maxCameraIndex.load(), -1);
}

TEST(CaptureNoCamera, ACameraPluggedInLaterIsFoundWithinTheLongestWait)
{
    NoCameraRig rig;
    rig.capture->begin();
    rig.runSeconds(100);
    rig.camera->setPresent(1);
    rig.runSeconds(Capture::kMaxSearchPeriodMs / 1000 + 1);
    EXPECT_EQ(rig.capture->cameraCount(), 1);
    EXPECT_EQ(rig.context->getOption().maxCameraIndex.load(), 0);
    rig.runSeconds(2); // opens it, then reads it
    EXPECT_FALSE(rig.listener->frames.empty());
}

TEST(CaptureNoCamera, TheSystemCameraOpensAMissingDeviceWithoutTheLibrarysWarning)
{
    ASSERT_FALSE(std::filesystem::exists("/dev/video62"));
    const auto camera = kren::capture::createV4l2Camera();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(camera->open(62));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
