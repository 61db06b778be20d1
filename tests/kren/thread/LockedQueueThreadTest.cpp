// The consumer's idle check takes no lock: while a producer is stuck inside a push, holding the queue's
// lock (here in the move of the element it pushes), a consumer with nothing to do still finds the queue
// empty and its drain returns, as an idle frame must.

#include "kren/framework/LockedQueue.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    void enterAndWait()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    void waitEntered()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// An element whose move waits at its gate: the queue moves it into place under its lock.
struct Stalling {
    Stalling() = default;
    explicit Stalling(std::shared_ptr<Gate> gate)
        : gate(std::move(gate))
    {
    }
    Stalling(Stalling&& other) noexcept
        : gate(std::move(other.gate))
    {
        if (gate) {
            gate->enterAndWait();
        }
    }
    Stalling& operator=(Stalling&& other) noexcept
    {
        gate = std::move(other.gate);
        return *this;
    }
    Stalling(const Stalling&) = default;
    Stalling& operator=(const Stalling&) = default;

    std::shared_ptr<Gate> gate;
};

} // namespace

TEST(LockedQueueThreads, AnIdleConsumerTakesNoLockWhileAProducerIsInsideAPush)
{
    kren::framework::LockedQueue<Stalling> queue;
    const auto gate = std::make_shared<Gate>();
    // The argument is made in place, so its only move is the one under the queue's lock.
    std::thread producer([&] { queue.push(Stalling(gate)); });
    gate->waitEntered();

    std::atomic<bool> returned { false };
    std::atomic<int> ran { 0 };
    std::thread consumer([&] {
        if (queue.empty()) {
            queue.drain([&](Stalling&) { ++ran; });
        }
        returned = true;
    });
    const bool idleFrameReturned = qvtest::waitFor([&] { return returned.load(); }, 10s);
    gate->release();
    consumer.join();
    producer.join();
    EXPECT_TRUE(idleFrameReturned);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(queue.size(), 1u);
}
