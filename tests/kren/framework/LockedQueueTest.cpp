#include "kren/framework/LockedQueue.h"
#include "kren/framework/GameClock.h"

#include <gtest/gtest.h>

#include <memory>

using kren::framework::LockedQueue;

TEST(LockedQueue, DrainRunsElementsPushedDuringTheDrainAndReleasesEach)
{
    LockedQueue<std::shared_ptr<int>> queue;
    auto first = std::make_shared<int>(1);
    std::weak_ptr<int> watched = first;
    queue.push(std::move(first));
    std::vector<int> seen;
    queue.drain([&](const std::shared_ptr<int>& element) {
        seen.push_back(*element);
        if (*element < 3) {
            queue.push(std::make_shared<int>(*element + 1));
        }
    });
    EXPECT_EQ(seen, std::vector<int>({ 1, 2, 3 }));
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(queue.size(), 0u);
    std::shared_ptr<int> out;
    EXPECT_FALSE(queue.pop(out));
}

TEST(LockedQueue, ClearDropsWithoutRunning)
{
    LockedQueue<std::shared_ptr<int>> queue;
    auto element = std::make_shared<int>(5);
    std::weak_ptr<int> watched = element;
    queue.push(element);
    element.reset();
    queue.clear();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(queue.size(), 0u);
}

TEST(GameClock, WholeMillisecondsWithTheRemainderCarried)
{
    kren::framework::GameClock clock(5'000, 0);
    const int64_t steps[] = { 999'999, 1, 1'500'000, 499'999, 1 };
    const int64_t expected[] = { 5'000, 5'001, 5'002, 5'002, 5'003 };
    int64_t now = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        now += steps[i];
        clock.advance(now);
        EXPECT_EQ(clock.milliseconds(), expected[i]) << i;
    }
    EXPECT_EQ(clock.seconds(), 5);
}
