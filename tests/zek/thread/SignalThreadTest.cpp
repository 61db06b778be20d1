/*
 * Bounces between two threads 100 times over two signals, so a wake-up lost in either direction
 * makes the bounded wait return false instead of passing unnoticed.
 */
#include "engine/util/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using zek::util::Signal;

TEST(SignalThreads, SetFromAnotherThreadWakesTheWaiter)
{
    Signal ping;
    Signal pong;
    std::atomic<int> rounds { 0 };
    std::thread peer([&] {
        for (int i = 0; i < 100; ++i) {
            ping.wait();
            rounds.fetch_add(1);
            pong.set();
        }
    });
    for (int i = 0; i < 100; ++i) {
        ping.set();
        ASSERT_TRUE(pong.timedWait(10000));
    }
    peer.join();
    EXPECT_EQ(rounds.load(), 100);
}
