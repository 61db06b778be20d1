// The scene's timer lists: delays summed over frame times in any unit, entries that wait for a cluster
// object's clip (with real clips), entries that wait for the client to become idle, and callbacks that
// add entries while the list is ticked.

#include "../support/ClientFixture.h"
#include "ClusterObjects.h"

#include "kren/sight/TimerList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kren::sight::TimerList;
using Time = zek::util::Duration;

namespace {

// Ticks until the list is empty or `limit` ticks have run; answers the number of the tick (from 1) at
// which `fired` became true, 0 when it never did.
int tickUntil(TimerList& list, Time frame, const bool& fired, int limit = 100)
{
    for (int n = 1; n <= limit; ++n) {
        list.tick(frame);
        if (fired) {
            return n;
        }
    }
    return 0;
}

} // namespace

TEST(SightTimerList, ADelayFiresAtTheFirstTickWhoseSummedFrameTimesReachIt)
{
    struct Case {
        Time delay;
        Time frame;
        int tick;
    };
    const Case cases[] = {
        { { 0.25, 1.0 }, { 0.0625, 1.0 }, 4 }, // exactly reached
        { { 0.25, 1.0 }, { 0.0624, 1.0 }, 5 }, // just short after four
        { { 250.0, 1000.0 }, { 1.0, 16.0 }, 4 }, // units differ: 62.5 ms frames
        { { 1.0, 4.0 }, { 125.0, 1000.0 }, 2 }, { { 0.25, 1.0 }, { 1.0, 1.0 }, 1 }, // one long frame
    };
    for (const Case& c : cases) {
        TimerList list({});
        bool fired = false;
        list.addTimer(c.delay, [&] { fired = true; });
        EXPECT_EQ(tickUntil(list, c.frame, fired), c.tick) << c.delay.amount << "/" << c.delay.unit;
        EXPECT_FALSE(list.hasPending());
    }
}

TEST(SightTimerList, AnEntryWithoutDelayOwnerOrIdleWaitFiresAtTheNextTick)
{
    TimerList list({});
    int fired = 0;
    list.addTimer({ 0.0, 1.0 }, [&] { ++fired; });
    list.addTimer({ -1.0, 1.0 }, [&] { ++fired; });
    list.addAfterAnimation(nullptr, [&] { ++fired; });
    EXPECT_TRUE(list.hasPending());
    list.tick({ 0.0, 1.0 });
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(list.hasPending());
}

TEST(SightTimerList, DueEntriesRunInInsertionOrderAndOnlyOnce)
{
    TimerList list({});
    std::vector<std::string> order;
    list.addTimer({ 0.2, 1.0 }, [&] { order.push_back("b"); });
    list.addTimer({ 0.1, 1.0 }, [&] { order.push_back("a"); });
    list.addTimer({ 0.5, 1.0 }, [&] { order.push_back("c"); });
    list.tick({ 0.3, 1.0 });
    EXPECT_EQ(order, (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(list.size(), 1u);
    list.tick({ 0.3, 1.0 });
    list.tick({ 0.3, 1.0 });
    EXPECT_EQ(order, (std::vector<std::string> { "b", "a", "c" }));
}

TEST(SightTimerList, EntriesAddedByACallbackAreVisitedInTheSameTick)
{
    TimerList list({});
    std::vector<std::string> order;
    list.addTimer({ 0.1, 1.0 }, [&] {
        order.push_back("first");
        // Gets this tick's time at once, so it is due now.
        list.addTimer({ 0.1, 1.0 }, [&] { order.push_back("timed"); });
        list.addTimer({ 0.2, 1.0 }, [&] { order.push_back("later"); });
        list.addTimer({ 0.0, 1.0 }, [&] {
            order.push_back("plain");
            list.addTimer({ 0.0, 1.0 }, [&] { order.push_back("nested"); });
        });
    });
    list.tick({ 0.1, 1.0 });
    EXPECT_EQ(order, (std::vector<std::string> { "first", "timed", "plain", "nested" }));
    EXPECT_EQ(list.size(), 1u);
}

TEST(SightTimerList, DestroyingTheListRunsNothing)
{
    bool fired = false;
    {
        TimerList list({});
        list.addTimer({ 0.1, 1.0 }, [&] { fired = true; });
        list.postWhenIdle([&] { fired = true; });
    }
    EXPECT_FALSE(fired);
}

TEST(SightTimerList, AnIdleEntryWaitsForTheClientWhateverTheTime)
{
    krentest::ClientHarness harness;
    TimerList list(harness.context);
    harness.context->web->busy = true;
    bool fired = false;
    list.postWhenIdle([&] { fired = true; });
    for (int n = 0; n < 5; ++n) {
        list.tick({ 10.0, 1.0 });
    }
    EXPECT_FALSE(fired);
    harness.context->web->busy = false;
    list.tick({ 0.0, 1.0 });
    EXPECT_TRUE(fired);

    // An idle client lets it run at the first tick.
    fired = false;
    list.postWhenIdle([&] { fired = true; });
    list.tick({ 0.0, 1.0 });
    EXPECT_TRUE(fired);
}

TEST(SightTimerList, AnAfterAnimationEntryWaitsWhileItsOwnerPlaysTheSameClip)
{
    krentest::ClipObjects objects;
    auto owner = objects.make(krentest::ClipObjects::loop);
    ASSERT_EQ(owner->currentAnimationId(), krentest::ClipObjects::loop);
    TimerList list({});
    bool fired = false;
    list.addAfterAnimation(owner, [&] { fired = true; });
    for (int n = 0; n < 20; ++n) {
        krentest::ClipObjects::frames(*owner, 1);
        list.tick({ 0.1, 1.0 });
    }
    EXPECT_FALSE(fired);
    EXPECT_TRUE(list.hasPending());
}

TEST(SightTimerList, AReleasedOwnerTurnsTheEntryIntoAOneSixtiethTimer)
{
    using Objects = krentest::ClipObjects;
    struct Case {
        const char* name;
        uint32_t clip;
        // Releases the owner held by the pointer (the test keeps the only reference).
        std::function<void(std::shared_ptr<zek::cluster::ClusterObject>&)> release;
    };
    const Case cases[] = {
        { "hidden", Objects::loop, [](auto& o) { o->zek::render::Renderable::setHidden(true); } },
        { "not visible", Objects::loop, [](auto& o) { o->setVisible(false); } },
        { "gone", Objects::loop,
            [](auto& o) {
                o->detach();
                o.reset();
            } },
        { "another clip", Objects::loop, [](auto& o) { o->playAnimation(Objects::leave); } },
        { "chained on", Objects::enter, [](auto& o) { Objects::frames(*o, 4); } },
        { "finished", Objects::leave, [](auto& o) { Objects::frames(*o, 4); } },
    };
    for (const Case& c : cases) {
        Objects objects;
        auto owner = objects.make(c.clip);
        TimerList list({});
        bool fired = false;
        list.addAfterAnimation(owner, [&] { fired = true; });
        list.tick({ 1.0, 30.0 });
        ASSERT_FALSE(fired) << c.name;
        c.release(owner);
        list.tick({ 1.0, 30.0 }); // notices the release
        EXPECT_FALSE(fired) << c.name;
        list.tick({ 1.0, 30.0 });
        EXPECT_TRUE(fired) << c.name;
    }
}

TEST(SightTimerList, TheFallbackDelayIsTheSinglePrecisionSixtiethOfASecond)
{
    krentest::ClipObjects objects;
    auto owner = objects.make(krentest::ClipObjects::loop);
    TimerList list({});
    bool fired = false;
    list.addAfterAnimation(owner, [&] { fired = true; });
    owner->zek::render::Renderable::setHidden(true);
    list.tick({ 1.0, 120.0 }); // notices
    list.tick({ 1.0, 120.0 });
    list.tick({ 1.0, 120.0 });
    // Two 1/120 s frames sum to exactly 1/60 s, a hair below the widened single-precision value.
    EXPECT_FALSE(fired);
    list.tick({ 1.0, 120.0 });
    EXPECT_TRUE(fired);
    EXPECT_GT(TimerList::fallbackDelaySeconds, 1.0 / 60.0);
}

TEST(SightTimerList, AnOwnerEntryWithADelayWaitsForBoth)
{
    krentest::ClipObjects objects;
    auto owner = objects.make(krentest::ClipObjects::loop);
    TimerList list({});
    bool fired = false;
    list.add({ 0.5, 1.0 }, owner, [&] { fired = true; });
    EXPECT_EQ(tickUntil(list, { 0.125, 1.0 }, fired, 4), 4); // the delay alone makes it due
    fired = false;
    list.add({ 10.0, 1.0 }, owner, [&] { fired = true; });
    list.tick({ 0.125, 1.0 });
    owner->zek::render::Renderable::setHidden(true);
    list.tick({ 0.125, 1.0 }); // the owner is released: the delay becomes 1/60 s
    EXPECT_FALSE(fired);
    list.tick({ 0.0, 1.0 }); // the time counted so far already passes it
    EXPECT_TRUE(fired);
}
