// Guards made on one thread and dropped on another, while the first keeps locking and unlocking and
// a third clears the locks: the counter never goes below 0 and ends at 0.

#include "../support/TestContext.h"

#include "kren/sight/InputLockGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The main thread makes guards on a shared scene and queues them under a mutex, a releaser swaps
// them out and drops them, and a clearer resets the locks meanwhile. Both helpers sample the
// counter as they go, and its final value is read after both have joined.
TEST(SightInputLockGuardThreads, GuardsDroppedOnAnotherThreadNeverTakeTheCounterBelowZero)
{
    constexpr int count = 20000;
    auto scene = std::make_shared<krentest::FlagSight>();
    std::mutex mutex;
    std::vector<std::shared_ptr<kren::sight::InputLockGuard>> handed;
    std::atomic<bool> made { false };
    std::atomic<bool> negative { false };

    std::thread releaser([&] {
        for (;;) {
            std::vector<std::shared_ptr<kren::sight::InputLockGuard>> taken;
            {
                std::lock_guard lock(mutex);
                // Swapping empties the shared list in one short hold, so the guards are destroyed
                // later without blocking the producer.
                taken.swap(handed);
            }
            // Read after the swap, so guards pushed in between may still be queued; hence the
            // second look at the list before returning.
            const bool last = made.load();
            if (taken.empty()) {
                std::this_thread::yield();
            }
            taken.clear();
            negative = negative || scene->inputLockCount() < 0;
            if (last) {
                std::lock_guard lock(mutex);
                if (handed.empty()) {
                    return;
                }
            }
        }
    });
    std::thread clearer([&] {
        for (int n = 0; n < count / 10; ++n) {
            scene->clearInputLock();
            negative = negative || scene->inputLockCount() < 0;
        }
    });
    for (int n = 0; n < count; ++n) {
        auto guard = kren::sight::makeInputLockGuard(kren::sight::InputLockGuard(*scene, scene));
        std::lock_guard lock(mutex);
        handed.push_back(std::move(guard));
    }
    // Set only after the last push, so a releaser that sees it and finds the list empty can
    // finish.
    made = true;
    clearer.join();
    releaser.join();
    EXPECT_FALSE(negative.load());
    EXPECT_EQ(scene->inputLockCount(), 0);
}
