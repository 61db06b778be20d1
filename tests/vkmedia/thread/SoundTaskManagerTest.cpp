/*
 * Tests a task pool that runs batches of items on up to three threads. The caller pushes the
 * addresses of its items, releases them with runAll, blocks in waitDone and then reads a result
 * from each item. Stopping is polled until it answers something other than 0, after which the pool
 * can be started again. A last test checks how long thread names are cut.
 */
#include "sound/util/SoundTaskManager.h"
#include "sound/util/ThreadName.h"

#include "ThreadNames.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vk::sound::util {
namespace {

// Counts its updates and finishes after `life` of them.
class Counter : public ISoundTaskExecutable {
public:
    explicit Counter(int life = 1000000)
        : m_life(life)
    {
    }
    int update() override
    {
        // Counts before comparing, so a life of 1 finishes on the very first update. The default
        // life is far above the number of updates in these tests, so such a counter keeps
        // answering 0.
        const int n = ++updates;
        return n >= m_life ? 1 : 0;
    }
    std::atomic<int> updates { 0 };

private:
    int m_life;
};

class Thrower : public ISoundTaskExecutable {
public:
    int update() override { throw std::runtime_error("broken item"); }
};

// The pool gets pointers into the vector, so it must not be resized until waitDone has returned.
void runBatch(SoundTaskManager& pool, std::vector<SoundTaskItem>& items)
{
    for (auto& item : items)
        ASSERT_TRUE(pool.push(&item));
    pool.runAll();
    pool.waitDone();
}

void stopFully(SoundTaskManager& pool)
{
    int calls = 0;
    while (pool.stop() == 0)
        ++calls;
    EXPECT_GE(calls, 2); // step 0 and the wait for the ended flags answer 0
}

TEST(SoundTaskManager, StartsAtMostThreeNamedThreads)
{
    // The thread count follows the processor count but is held between 1 and 3: 8 gives 3, 2 gives
    // 2, and 0 still gives 1.
    for (auto [processors, expected] : { std::pair { 8, 3 }, std::pair { 2, 2 }, std::pair { 0, 1 } }) {
        SoundTaskManager pool;
        EXPECT_EQ(pool.start(processors), 1);
        EXPECT_EQ(pool.threadCount(), expected);
        // The names are polled because a new thread may not have named itself yet when start
        // returns.
        EXPECT_TRUE(qvtest::waitFor([&] { return vktest::countThreadsNamed("unknown") == expected; }))
            << processors;
        stopFully(pool);
        EXPECT_EQ(pool.threadCount(), 0);
        EXPECT_TRUE(qvtest::waitFor([] { return vktest::countThreadsNamed("unknown") == 0; }));
    }
}

TEST(SoundTaskManager, EveryItemOfEveryBatchRunsOnce)
{
    SoundTaskManager pool;
    pool.start(3);
    // A Counter holds an atomic and can be neither copied nor moved, so the vector is built at its
    // full size and never grows.
    std::vector<Counter> objects(200);
    std::vector<SoundTaskItem> items(objects.size());
    for (int batch = 1; batch <= 50; ++batch) {
        // Resetting the result to -1 makes the 0 checked below proof that the pool wrote it in
        // this batch.
        for (std::size_t i = 0; i < objects.size(); ++i)
            items[i] = SoundTaskItem { &objects[i], -1 };
        runBatch(pool, items);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            ASSERT_EQ(objects[i].updates.load(), batch) << i;
            ASSERT_EQ(items[i].result, 0);
        }
    }
    stopFully(pool);
}

TEST(SoundTaskManager, ResultsSayWhichItemsFinishedAndThrowingItemsEnd)
{
    SoundTaskManager pool;
    pool.start(2);
    Counter once(1), forever;
    Thrower broken;
    // An item that throws and one without an executable must both end with 1, like a finished one,
    // and must not keep waitDone from returning.
    std::vector<SoundTaskItem> items = { { &once, -1 }, { &forever, -1 }, { &broken, -1 }, { nullptr, -1 } };
    runBatch(pool, items);
    EXPECT_EQ(items[0].result, 1);
    EXPECT_EQ(items[1].result, 0);
    EXPECT_EQ(items[2].result, 1);
    EXPECT_EQ(items[3].result, 1);
    stopFully(pool);
}

TEST(SoundTaskManager, AFullRingDropsTheItem)
{
    SoundTaskManager pool; // no threads: nothing drains the ring
    std::vector<Counter> objects(SoundTaskManager::kRingSize);
    std::vector<SoundTaskItem> items(objects.size());
    int accepted = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].executable = &objects[i];
        accepted += pool.push(&items[i]);
    }
    // One push fewer than the ring size is accepted. The items at 0 to 1022 run once the pool
    // starts, and the one at 1023 was refused and never runs.
    EXPECT_EQ(accepted, SoundTaskManager::kRingSize - 1);
    // Started later, the pool drains what it holds.
    pool.start(3);
    pool.runAll();
    pool.waitDone();
    EXPECT_EQ(objects[1022].updates.load(), 1);
    EXPECT_EQ(objects[1023].updates.load(), 0);
    stopFully(pool);
}

TEST(SoundTaskManager, RestartsAfterStopping)
{
    SoundTaskManager pool;
    pool.start(3);
    stopFully(pool);
    pool.start(1);
    Counter object;
    std::vector<SoundTaskItem> items = { { &object, -1 } };
    runBatch(pool, items);
    EXPECT_EQ(object.updates.load(), 1);
    // The destructor stops and joins what still runs.
}

TEST(ThreadName, LongNamesAreCutToFifteenCharacters)
{
    std::string seen;
    // Runs in a thread of its own so that the test runner keeps its name. Linux allows 16 bytes
    // with the terminator, and pthread_setname_np refuses longer names instead of cutting them.
    std::thread([&] {
        setCurrentThreadName("vkmedia_decode_and_more");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen = name;
    }).join();
    EXPECT_EQ(seen, "vkmedia_decode_");
}

} // namespace
} // namespace vk::sound::util
