// The home scene's reconnect hook, which the client calls on the game-server socket thread, hands the
// re-arm of the online poll to the frame thread: nothing of the scene changes until the frame thread's
// next update, and a socket thread reporting reconnects while the frame thread runs frames touches
// nothing the frames use.

#include "../home_v2/HomeFixture.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(HomeSightReconnectThreads, TheReconnectHookRunsOnTheFrameThread)
{
    krentest::HomeScreen h;
    h.show();
    ASSERT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 10.0);

    std::thread socket([&] { h.scene->onReconnected(false); });
    socket.join();
    // Not on the socket thread: the countdown is as the frame thread left it.
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 10.0);
    h.frames(1);
    // The frame ran the task before the scene's own update took its eighth of a second off.
    EXPECT_DOUBLE_EQ(h.scene->onlinePollCountdown().seconds(), 0.075);
}

TEST(HomeSightReconnectThreads, ReconnectsReportedWhileFramesRunBringThePollForward)
{
    krentest::HomeScreen h;
    h.show();
    for (int round = 0; round < 20; ++round) {
        h.scene->pollOnlineStatus();
        std::atomic<bool> reported { false };
        std::thread socket([&] {
            for (int i = 0; i < 10; ++i) {
                h.scene->onReconnected(i % 2 == 0);
            }
            reported = true;
        });
        // Every frame that runs one of the tasks leaves the countdown below 0.2 s.
        bool forward = false;
        const bool done = qvtest::waitFor([&] {
            const bool allReported = reported.load();
            h.frames(1);
            forward = forward || h.scene->onlinePollCountdown().seconds() < 1.0;
            return allReported;
        });
        socket.join();
        ASSERT_TRUE(done);
        ASSERT_TRUE(forward);
    }
}
