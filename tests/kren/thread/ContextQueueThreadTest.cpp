// Other threads hand work to the frame thread only through the context's queues: every event and
// task posted from several threads while the frame thread ticks arrives exactly once, in the order
// each thread posted it, and the window thread's queues drain beside the ticks.

#include "../support/TestContext.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class NumberedEvent : public zek::event::Event {
public:
    NumberedEvent(int producer, int number)
        : producer(producer)
        , number(number)
    {
    }
    const int producer;
    const int number;
};

} // namespace

TEST(ContextQueueThreads, EventsAndTasksFromManyThreadsArriveOnceAndInOrder)
{
    auto context = krentest::makeRunningContext();
    constexpr int producers = 4;
    constexpr int perProducer = 500;
    std::atomic<int> tasksRun { 0 };
    std::atomic<int> uiTasksRun { 0 };
    std::atomic<bool> stop { false };

    // The frame thread ticks until told to stop; the window thread drains its UI tasks.
    std::thread frame([&] {
        while (!stop.load()) {
            context->updateFrame();
        }
        context->updateFrame();
    });
    std::thread window([&] {
        while (!stop.load()) {
            context->idle();
        }
        context->idle();
    });
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int n = 0; n < perProducer; ++n) {
                if (n % 2 == 0) {
                    context->postEvent(std::make_shared<NumberedEvent>(p, n));
                } else {
                    context->getClient()->postEvent(std::make_shared<NumberedEvent>(p, n));
                }
                context->postUpdateTask([&] { tasksRun.fetch_add(1); });
                context->postUiTask([&] { uiTasksRun.fetch_add(1); });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(qvtest::waitFor([&] {
        return tasksRun.load() == producers * perProducer && uiTasksRun.load() == producers * perProducer;
    }));
    stop.store(true);
    frame.join();
    window.join();

    // Each producer's events through one queue arrive in its order.
    std::vector<int> lastDirect(producers, -1);
    std::vector<int> lastClient(producers, -1);
    int count = 0;
    for (const auto& event : context->front().events) {
        const auto* numbered = dynamic_cast<const NumberedEvent*>(event.get());
        if (!numbered) {
            continue;
        }
        ++count;
        auto& last = numbered->number % 2 == 0 ? lastDirect : lastClient;
        EXPECT_GT(numbered->number, last[static_cast<size_t>(numbered->producer)]);
        last[static_cast<size_t>(numbered->producer)] = numbered->number;
    }
    EXPECT_EQ(count, producers * perProducer);
    EXPECT_EQ(tasksRun.load(), producers * perProducer);
}

TEST(ContextQueueThreads, ServerTimeFromAWorkerWhileTheFrameThreadAdvancesTheClock)
{
    krentest::ManualClock clock;
    auto context = krentest::makeRunningContext(clock);
    std::atomic<bool> stop { false };
    std::thread frame([&] {
        while (!stop.load()) {
            clock.advanceNanoseconds(1'000'000);
            context->updateFrame();
        }
    });
    for (int64_t i = 1; i <= 200; ++i) {
        context->setServerTime(1'800'000'000 + i);
    }
    stop.store(true);
    frame.join();
    EXPECT_GE(context->nowSeconds(), 1'800'000'200);
}
