// The input lock guard over a scene's lock counter, and the quit step of the dialog commands, which
// keeps the scene locked until the window thread has asked the main window to close.

#include "../support/TestContext.h"

#include "kren/sight/InputLockGuard.h"

#include <gtest/gtest.h>

using kren::sight::InputLockGuard;

// Follows a scene's input lock count while guards are built, moved, reset and outlived by a clear.
// A guard takes one lock when it is built and gives it back when it ends, and it receives the
// scene twice, as a reference and as the shared owner that keeps it alive. The last two tests run
// the quit step, which sets the run state to halted at once and leaves the close callback to the
// context's next idle pass.
TEST(SightInputLockGuard, HoldsOneLockForItsLifetime)
{
    auto scene = std::make_shared<krentest::FlagSight>();
    {
        InputLockGuard first(*scene, scene);
        EXPECT_EQ(scene->inputLockCount(), 1);
        {
            InputLockGuard second(*scene, scene);
            EXPECT_EQ(scene->inputLockCount(), 2);
        }
        EXPECT_EQ(scene->inputLockCount(), 1);
        // The move hands the lock over instead of taking another: first and moved both end with
        // this block, yet the count drops from 1 to 0 and not below.
        InputLockGuard moved(std::move(first));
        EXPECT_EQ(scene->inputLockCount(), 1);
    }
    EXPECT_EQ(scene->inputLockCount(), 0);
}

TEST(SightInputLockGuard, AGuardOutlivingAClearedLockLeavesTheCounterAtZero)
{
    auto scene = std::make_shared<krentest::FlagSight>();
    auto a = kren::sight::makeInputLockGuard(InputLockGuard(*scene, scene));
    auto b = kren::sight::makeInputLockGuard(InputLockGuard(*scene, scene));
    EXPECT_EQ(scene->inputLockCount(), 2);
    // The count goes from 2 to 0 while both guards still live, so the two resets must not count
    // down to -2.
    scene->clearInputLock();
    a.reset();
    b.reset();
    EXPECT_EQ(scene->inputLockCount(), 0);
}

TEST(SightInputLockGuard, TheOwnerKeepsTheSceneAliveUntilTheGuardEnds)
{
    auto scene = std::make_shared<krentest::FlagSight>();
    std::weak_ptr<krentest::FlagSight> watch = scene;
    auto guard = kren::sight::makeInputLockGuard(InputLockGuard(*scene, scene));
    scene.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->inputLockCount(), 1);
    guard.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(SightInputLockGuard, HaltLocksTheSceneUntilTheWindowThreadHasAskedForTheClose)
{
    auto context = krentest::makeRunningContext();
    auto scene = std::make_shared<krentest::FlagSight>();
    context->sightManager()->changeSight(scene, nullptr);
    ASSERT_EQ(context->getCurrentSight(), scene);

    int closes = 0;
    // No lock count starts at -1, so this value left over would show that the callback never ran.
    int lockSeenByClose = -1;
    EXPECT_TRUE(kren::sight::haltWithInputLock(*context, [&] {
        ++closes;
        lockSeenByClose = scene->inputLockCount();
    }));
    EXPECT_EQ(context->runState(), kren::framework::Context::RunState::halted);
    EXPECT_EQ(scene->inputLockCount(), 1);
    EXPECT_EQ(closes, 0);

    context->onIdle(context);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lockSeenByClose, 1);
    EXPECT_EQ(scene->inputLockCount(), 0);
}

TEST(SightInputLockGuard, HaltWithoutASceneStillClosesAndHalts)
{
    auto context = krentest::makeRunningContext();
    int closes = 0;
    EXPECT_TRUE(kren::sight::haltWithInputLock(*context, [&] { ++closes; }));
    EXPECT_EQ(context->runState(), kren::framework::Context::RunState::halted);
    context->onIdle(context);
    EXPECT_EQ(closes, 1);
}
