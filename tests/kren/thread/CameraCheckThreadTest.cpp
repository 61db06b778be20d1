// The camera check window stops and joins its capture before the listener the capture holds goes,
// on close and when the window is destroyed: the camera's read that the capture thread is blocked
// in when the stop is asked sees the listener still alive. Without that order a capture thread
// could hand a frame through a listener whose window is gone.

#include "../support/CameraCheckRig.h"

#include "WaitFor.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/event/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A fake camera whose next read, once watched, waits until the capture is asked to stop and then
// notes whether the window's listener is still alive.
class StopWatchingCamera : public krentest::FakeCamera {
public:
    bool read(cv::Mat& frame) override
    {
        const bool read = FakeCamera::read(frame);
        std::unique_lock lock(m_watchMutex);
        if (!m_capture) {
            return read;
        }
        m_waiting = true;
        m_changed.notify_all();
        // The stop request has no signal of its own; look again every millisecond, on this thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!m_capture->isStopping() && std::chrono::steady_clock::now() < deadline) {
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        m_aliveAtStop = !m_listener.expired();
        m_seenStop = m_capture->isStopping();
        m_capture = nullptr;
        return read;
    }

    void watch(const kren::capture::Capture* capture, std::weak_ptr<kren::capture::CaptureListener> listener)
    {
        std::lock_guard lock(m_watchMutex);
        m_capture = capture;
        m_listener = std::move(listener);
    }
    // True once a read waits for the stop; false after the deadline.
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_watchMutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_waiting; });
    }
    bool seenStop()
    {
        std::lock_guard lock(m_watchMutex);
        return m_seenStop;
    }
    bool aliveAtStop()
    {
        std::lock_guard lock(m_watchMutex);
        return m_aliveAtStop;
    }

private:
    std::mutex m_watchMutex;
    std::condition_variable m_changed;
    const kren::capture::Capture* m_capture = nullptr;
    std::weak_ptr<kren::capture::CaptureListener> m_listener;
    bool m_waiting = false;
    bool m_seenStop = false;
    bool m_aliveAtStop = false;
};

struct WatchedRig : krentest::CameraCheckRig {
    WatchedRig()
    {
        camera = watched;
        window->open();
        EXPECT_TRUE(qvtest::waitFor([&] { return window->framesShown() >= 2; }));
        watched->watch(window->capture(), window->listener());
        EXPECT_TRUE(watched->waitUntilHeld());
    }
    std::shared_ptr<StopWatchingCamera> watched = std::make_shared<StopWatchingCamera>();
};

TEST(CameraCheckThread, ClosingStopsTheCaptureWhileItsListenerLives)
{
    WatchedRig rig;
    const auto button = rig.window->findObject(0x6c00e163);
    ASSERT_TRUE(button);
    auto click = std::make_shared<kren::event::Event>(kren::event::Event::click);
    click->node = button;
    rig.window->onEvent(click);
    rig.scene->blockingTimers().tick({ 0.2, 1.0 });
    EXPECT_FALSE(rig.window->isCapturing());
    EXPECT_TRUE(rig.watched->seenStop());
    EXPECT_TRUE(rig.watched->aliveAtStop());
    EXPECT_TRUE(rig.window->listener().expired());
    // Joined: no frame after the close.
    const uint64_t shown = rig.window->framesShown();
    EXPECT_EQ(kren::capture::Capture::instanceCount(), 0);
    EXPECT_EQ(rig.window->framesShown(), shown);
}

TEST(CameraCheckThread, DestroyingTheWindowStopsTheCaptureWhileItsListenerLives)
{
    WatchedRig rig;
    const std::weak_ptr<kren::ui::CameraCheck> weak = rig.window;
    const auto listener = rig.window->listener();
    rig.window.reset();
    rig.scene.reset();
    ASSERT_TRUE(weak.expired());
    EXPECT_TRUE(rig.watched->seenStop());
    EXPECT_TRUE(rig.watched->aliveAtStop());
    EXPECT_TRUE(listener.expired());
    EXPECT_EQ(kren::capture::Capture::instanceCount(), 0);
}

} // namespace
