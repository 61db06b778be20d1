#include "tov/thread/Event.h"
#include "tov/thread/Thread.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tov::thread::Event;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A thread whose body is a test-supplied function; `sleepFor` exposes the
// protected sleep to that body.
class Worker : public tov::thread::Thread {
public:
    std::function<void(Worker&)> body;

    ~Worker() override { stop(); }
    bool sleepFor(int milliseconds) { return sleep(milliseconds); }
    bool wasResumed() const { return resumedFromPause(); }
    using Thread::setKeepAlive;

protected:
    void run() override
    {
        if (body)
            body(*this);
    }
};

TEST(Event, WaitForReportsTimeOutOrSet)
{
    Event event;
    EXPECT_TRUE(event.waitFor(0));
    EXPECT_TRUE(event.waitFor(-5));
    EXPECT_FALSE(event.isSet());
    const auto start = Clock::now();
    EXPECT_TRUE(event.waitFor(30));
    EXPECT_GE(msSince(start), 30);
    event.set();
    EXPECT_FALSE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(10'000)); // manual reset: still set, returns at once
    event.wait();
    event.reset();
    EXPECT_TRUE(event.waitFor(0));
}

TEST(Event, SetReleasesEveryWaiter)
{
    Event event;
    std::atomic<int> released {0};
    std::thread a([&] { event.wait(); ++released; });
    std::thread b([&] { event.wait(); ++released; });
    event.set();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

TEST(Thread, SleepRunsItsTimeOrEndsAtStop)
{
    Worker worker;
    std::atomic<bool> fullSleep {false};
    std::atomic<long long> fullMs {0};
    std::atomic<bool> entered {false};
    std::atomic<int> stopResult {-1};
    Event second;
    worker.body = [&](Worker& self) {
        const auto start = Clock::now();
        fullSleep = self.sleepFor(100);
        fullMs = msSince(start);
        entered = true;
        stopResult = self.sleepFor(60'000) ? 1 : 0;
    };
    worker.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return entered.load(); }));
    EXPECT_TRUE(fullSleep);
    EXPECT_GE(fullMs, 100);
    const auto stopAt = Clock::now();
    worker.stop();
    EXPECT_LT(msSince(stopAt), 5'000);
    EXPECT_EQ(stopResult, 0);
}

TEST(Thread, SleepAfterStopRequestReturnsAtOnce)
{
    Worker worker;
    Event requested;
    std::atomic<int> result {-1};
    worker.body = [&](Worker& self) {
        requested.wait();
        result = self.sleepFor(60'000) ? 1 : 0;
    };
    worker.start();
    worker.requestStop();
    EXPECT_TRUE(worker.isStopping());
    requested.set();
    worker.stop();
    EXPECT_EQ(result, 0);
}

TEST(Thread, StopFromInsideRunDetaches)
{
    Worker worker;
    std::atomic<bool> returned {false};
    worker.body = [&](Worker& self) {
        self.stop();
        returned = true;
    };
    worker.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return returned.load(); }));
    worker.stop(); // waits for the detached run's end, then there is nothing left
}

TEST(Thread, PauseBlocksAtSleepUntilResumed)
{
    Worker worker;
    std::atomic<int> passes {0};
    std::atomic<bool> resumedFlag {false};
    worker.body = [&](Worker& self) {
        while (self.sleepFor(1)) {
            if (self.wasResumed())
                resumedFlag = true;
            ++passes;
        }
    };
    worker.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return passes > 0; }));
    worker.pause();
    // At most the pass under way can finish after the request; then the worker blocks.
    const int paused = passes;
    EXPECT_FALSE(qvtest::waitFor([&] { return passes > paused + 1; }, 100ms));
    worker.resume();
    ASSERT_TRUE(qvtest::waitFor([&] { return passes > paused + 3; }));
    EXPECT_TRUE(resumedFlag);
    worker.stop();
}

TEST(Thread, PauseAfterAnEarlierResumeStillPauses)
{
    Worker worker;
    Event atSleep;
    std::atomic<bool> returned {false};
    worker.pause();
    worker.resume(); // leaves the release set
    worker.pause();
    worker.body = [&](Worker& self) {
        atSleep.set();
        self.sleepFor(0);
        returned = true;
    };
    worker.start();
    atSleep.wait();
    EXPECT_FALSE(qvtest::waitFor([&] { return returned.load(); }, 50ms));
    worker.resume();
    EXPECT_TRUE(qvtest::waitFor([&] { return returned.load(); }));
    worker.stop();
}

TEST(Thread, StopReleasesAPausedWorker)
{
    Worker worker;
    std::atomic<bool> blocked {false};
    std::atomic<int> result {-1};
    worker.pause();
    worker.body = [&](Worker& self) {
        blocked = true;
        result = self.sleepFor(60'000) ? 1 : 0;
    };
    worker.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return blocked.load(); }));
    worker.stop();
    EXPECT_EQ(result, 0);
}

TEST(Thread, DestroyingARunningThreadJoinsIt)
{
    std::atomic<bool> ended {false};
    {
        Worker worker;
        worker.body = [&](Worker& self) {
            while (self.sleepFor(5)) {
            }
            ended = true;
        };
        worker.start();
    }
    EXPECT_TRUE(ended);
}

TEST(Thread, StartRestartsARunningThread)
{
    Worker worker;
    std::atomic<int> active {0};
    std::atomic<int> maxActive {0};
    std::atomic<int> runs {0};
    worker.body = [&](Worker& self) {
        maxActive = std::max(maxActive.load(), ++active);
        ++runs;
        while (self.sleepFor(2)) {
        }
        --active;
    };
    for (int i = 0; i < 5; ++i)
        worker.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return runs == 5; }));
    worker.stop();
    EXPECT_EQ(maxActive, 1);
    EXPECT_EQ(active, 0);
}

// The mended end of run: a run that stops itself and starts the next one from
// its tail must finish that tail before the next run begins.
TEST(Thread, StartFromOwnTailNeverOverlapsTheTail)
{
    Worker worker;
    std::atomic<int> active {0};
    std::atomic<bool> overlapped {false};
    std::atomic<int> runs {0};
    worker.body = [&](Worker& self) {
        if (++active > 1)
            overlapped = true;
        const int run = ++runs;
        if (run < 5) {
            self.stop();  // detaches this run
            self.start(); // the next run must wait for this tail
            // Give the next run every chance to begin while the tail still runs.
            if (qvtest::waitFor([&] { return runs > run; }, 30ms))
                overlapped = true;
        }
        --active;
    };
    worker.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return runs == 5 && active == 0; }));
    worker.stop();
    EXPECT_FALSE(overlapped);
}

TEST(Thread, StopFromOwnTailCancelsARunStartedThere)
{
    Worker worker;
    std::atomic<int> runs {0};
    std::atomic<bool> tailDone {false};
    worker.body = [&](Worker& self) {
        if (++runs == 1) {
            self.stop();
            self.start();
            self.stop(); // the new run has not begun: it is cancelled, not joined
            tailDone = true;
        }
    };
    worker.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return tailDone.load(); }));
    worker.stop();
    EXPECT_EQ(runs, 1);
}

// A thread object owned by a shared pointer survives its owner's release while
// its thread still runs; the last reference goes with the thread.
TEST(Thread, KeepAliveHoldsTheObjectUntilItsThreadEnds)
{
    struct Probe : Worker {
        std::atomic<bool>* destroyed = nullptr;
        ~Probe() override { *destroyed = true; }
    };
    std::atomic<bool> destroyed {false};
    Event release;
    std::atomic<bool> ranToEnd {false};
    {
        auto probe = std::make_shared<Probe>();
        probe->destroyed = &destroyed;
        probe->setKeepAlive(probe);
        probe->body = [&](Worker& self) {
            release.wait();
            self.stop(); // from the thread itself: detach
            ranToEnd = true;
        };
        probe->start();
    }
    EXPECT_FALSE(destroyed);
    release.set();
    ASSERT_TRUE(qvtest::waitFor([&] { return destroyed.load(); }));
    EXPECT_TRUE(ranToEnd);
}

} // namespace
