// The capture thread itself: it runs its loop until stopped and then clears its marks, a second
// capture waits for the first to be destroyed (and can be stopped while it waits), failures reach
// the context's event queue, a pause is survived, and the settings may change while it runs. The
// scripted clock moves a second on every reading, so every cycle is a frame cycle; the tests wait on
// what the listener got, with deadlines.

#include "../support/CaptureFakes.h"

#include "WaitFor.h"

#include "kren/capture/Capture.h"
#include "kren/event/FailCaptureEvent.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

namespace {

using kren::capture::Capture;

struct ThreadRig {
    explicit ThreadRig(
        std::shared_ptr<krentest::CaptureContext> sharedContext, int cameras, std::vector<int> filters)
        : context(std::move(sharedContext))
        , camera(std::make_shared<krentest::FakeCamera>(cameras))
        , listener(std::make_shared<krentest::RecordingListener>(clock))
    {
        // As the program sets it at start: OpenCV's loops run on the calling thread (its TBB workers
        // would also hand work over in a way ThreadSanitizer cannot see).
        cv::setNumThreads(1);
        clock.step->store(1'000'000'000);
        context->getOption().editFilterList([&](std::vector<int>& list) { list = filters; });
        Capture::Devices devices;
        devices.camera = camera;
        devices.clock = clock.function();
        devices.detector
            = std::make_unique<krentest::ScriptedDetector>(std::make_shared<std::vector<cv::Rect>>());
        capture = std::make_unique<Capture>(context, listener, false, std::move(devices));
    }

    std::shared_ptr<krentest::CaptureContext> context;
    krentest::CaptureClock clock;
    std::shared_ptr<krentest::FakeCamera> camera;
    std::shared_ptr<krentest::RecordingListener> listener;
    std::unique_ptr<Capture> capture;
};

constexpr std::uint32_t kCaptureRunning = 1U;

} // namespace

TEST(CaptureThread, RunsUntilStoppedAndThenClearsItsMarks)
{
    auto context = krentest::makeCaptureContext();
    ThreadRig rig(context, 1, { 1 });
    rig.capture->start();
    ASSERT_TRUE(
        qvtest::waitFor([&] { return rig.listener->frameCount() >= 3 && rig.listener->sendCount() >= 1; }));
    EXPECT_NE(context->getOption().runFlags.load() & kCaptureRunning, 0U);
    EXPECT_EQ(context->getOption().maxCameraIndex.load(), 0);
    EXPECT_TRUE(rig.camera->isOpened());
    rig.capture->stop();
    EXPECT_EQ(context->getOption().runFlags.load() & kCaptureRunning, 0U);
    EXPECT_EQ(context->getOption().maxCameraIndex.load(), -1);
    EXPECT_FALSE(rig.camera->isOpened());
}

TEST(CaptureThread, ASecondCaptureWaitsUntilTheFirstIsDestroyed)
{
    auto context = krentest::makeCaptureContext();
    ThreadRig first(context, 1, {});
    first.capture->start();
    ASSERT_TRUE(qvtest::waitFor([&] { return first.listener->frameCount() >= 2; }));

    ThreadRig second(context, 1, {});
    second.capture->start();
    EXPECT_EQ(Capture::instanceCount(), 2);
    // The first goes on for a good many cycles meanwhile; the second does nothing.
    const std::size_t seen = first.listener->frameCount();
    ASSERT_TRUE(qvtest::waitFor([&] { return first.listener->frameCount() >= seen + 10; }));
    EXPECT_EQ(second.listener->frameCount(), 0U);

    first.capture->stop(); // stopped is not enough
    const std::size_t stoppedAt = first.listener->frameCount();
    EXPECT_EQ(second.listener->frameCount(), 0U);
    first.capture.reset();
    ASSERT_TRUE(qvtest::waitFor([&] { return second.listener->frameCount() >= 1; }));
    EXPECT_EQ(first.listener->frameCount(), stoppedAt);
    EXPECT_NE(context->getOption().runFlags.load() & kCaptureRunning, 0U);
}

TEST(CaptureThread, AStopWhileWaitingForAnOlderCaptureEndsAtOnceAndLeavesItsMarks)
{
    auto context = krentest::makeCaptureContext();
    ThreadRig first(context, 1, {});
    first.capture->start();
    ASSERT_TRUE(qvtest::waitFor([&] { return first.listener->frameCount() >= 1; }));

    ThreadRig second(context, 1, {});
    second.capture->start();
    second.capture->stop();
    second.capture.reset();
    EXPECT_EQ(second.listener->frameCount(), 0U);
    // The older capture still runs and its marks stay.
    EXPECT_NE(context->getOption().runFlags.load() & kCaptureRunning, 0U);
    const std::size_t seen = first.listener->frameCount();
    EXPECT_TRUE(qvtest::waitFor([&] { return first.listener->frameCount() > seen; }));
}

TEST(CaptureThread, FailuresReachTheContextsEventQueue)
{
    auto context = krentest::makeCaptureContext();
    ThreadRig rig(context, 0, { 2 });
    rig.capture->start();
    EXPECT_TRUE(qvtest::waitFor([&] {
        context->updateFrame();
        return context->front().count<kren::event::FailCaptureEvent>() >= 3;
    }));
    rig.capture->stop();
    EXPECT_EQ(rig.listener->frameCount(), 0U);
}

TEST(CaptureThread, GoesOnAfterAPauseAndStopsWhilePaused)
{
    auto context = krentest::makeCaptureContext();
    ThreadRig rig(context, 1, { 3 });
    rig.capture->start();
    ASSERT_TRUE(qvtest::waitFor([&] { return rig.listener->frameCount() >= 2; }));
    rig.capture->pause();
    rig.capture->resume();
    const std::size_t seen = rig.listener->frameCount();
    ASSERT_TRUE(qvtest::waitFor([&] { return rig.listener->frameCount() >= seen + 3; }));
    EXPECT_TRUE(rig.camera->isOpened());
    rig.capture->pause();
    rig.capture->stop();
    EXPECT_FALSE(rig.camera->isOpened());
}

TEST(CaptureThread, TheSettingsMayChangeWhileItRuns)
{
    auto context = krentest::makeCaptureContext();
    ThreadRig rig(context, 2, { 1 });
    rig.capture->start();
    kren::framework::Option& option = context->getOption();
    int round = 0;
    std::size_t framesAtSwitch = 0;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            ++round;
            option.setFilter(round % 3 == 0 ? 0 : 1 + round % 4, false);
            option.editFilterList([&](std::vector<int>& list) {
                if (round % 2 == 0)
                    list.push_back(6 + round % 10);
                else if (list.size() > 3)
                    list.erase(list.begin());
            });
            // A switch of camera reopens it: one per frame drawn, so the thread always gets a frame
            // out between two switches however slowly it runs.
            if (const std::size_t frames = rig.listener->frameCount(); frames > framesAtSwitch) {
                framesAtSwitch = frames;
                option.cameraIndex = 1 - option.cameraIndex;
            }
            context->updateFrame();
            return rig.listener->frameCount() >= 20;
        },
        std::chrono::seconds(60))); // a loaded machine under ThreadSanitizer draws 20 frames slowly
    rig.capture->stop();
    EXPECT_FALSE(rig.camera->isOpened());
}
