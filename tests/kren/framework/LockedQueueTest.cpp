/*
 * Checks a queue of shared pointers and a game clock through the results a caller can see. The
 * queue tests push shared elements, take them out by draining, clearing, popping or matching, and
 * use weak pointers to see when the queue has let go of its references. The clock test feeds in
 * running nanosecond totals and reads back whole milliseconds.
 */
#include "kren/framework/LockedQueue.h"
#include "kren/framework/GameClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using kren::framework::LockedQueue;

TEST(LockedQueue, DrainRunsElementsPushedDuringTheDrainAndReleasesEach)
{
    LockedQueue<std::shared_ptr<int>> queue;
    auto first = std::make_shared<int>(1);
    std::weak_ptr<int> watched = first;
    // The move leaves the queue with the only strong reference, so the weak pointer expires as
    // soon as the queue lets the element go.
    queue.push(std::move(first));
    std::vector<int> seen;
    queue.drain([&](const std::shared_ptr<int>& element) {
        seen.push_back(*element);
        if (*element < 3) {
            // Pushes while the callback is running: 1 adds 2, 2 adds 3, and 3 adds nothing, so the
            // drain can end.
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
    // Without this reset the local pointer would keep the element alive and the weak pointer could
    // not expire.
    element.reset();
    queue.clear();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(queue.size(), 0u);
}

TEST(LockedQueue, PopAndFrontOfAnEmptyQueueGiveEmptyElements)
{
    LockedQueue<std::shared_ptr<int>> queue;
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_EQ(queue.front(), nullptr);
    auto first = std::make_shared<int>(1);
    queue.push(first);
    queue.push(std::make_shared<int>(2));
    EXPECT_EQ(queue.front(), first); // a copy: the element stays
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.pop(), first);
    EXPECT_EQ(*queue.pop(), 2);
    EXPECT_TRUE(queue.empty());
}

// Records that carry a user id, as the client's invitations do.
struct Record {
    uint32_t userId;
    int tag;
};

TEST(LockedQueue, RemoveIfMatchesTheUserIdAndRemoveObjectTheObject)
{
    LockedQueue<std::shared_ptr<Record>> queue;
    const auto a1 = std::make_shared<Record>(Record { 1, 10 });
    const auto b = std::make_shared<Record>(Record { 2, 20 });
    const auto a2 = std::make_shared<Record>(Record { 1, 30 });
    const auto sameAsB = std::make_shared<Record>(Record { 2, 20 });
    for (const auto& record : { a1, b, a2, sameAsB }) {
        queue.push(record);
    }
    queue.push(nullptr); // an empty entry matches no user
    // Only userId decides: tags 10 and 30 differ from 0, yet both records of user 1 go, which
    // leaves b, sameAsB and the null entry.
    EXPECT_EQ(queue.removeIf(Record { 1, 0 }), 2u);
    EXPECT_EQ(queue.size(), 3u);
    // By identity: an equal record elsewhere stays.
    EXPECT_EQ(queue.removeObject(b), 1u);
    EXPECT_EQ(queue.removeObject(b), 0u);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.pop(), sameAsB);
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_TRUE(queue.empty());
}

TEST(GameClock, WholeMillisecondsWithTheRemainderCarried)
{
    kren::framework::GameClock clock(5'000, 0);
    // The totals run 999'999, 1'000'000, 2'500'000, 2'999'999 and 3'000'000 ns; a millisecond
    // counts only once it is complete.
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
