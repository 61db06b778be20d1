// The countdown with time handed to it frame by frame: when the figure and its sound appear, when
// the time-out runs (once), a limit of 0, an aborted battle, and where the battle UI places it.

#include "BattleUiFixture.h"

#include "kren/battle/CountDown.h"

#include <gtest/gtest.h>

using namespace krentest;
using kren::battle::BattleUi;
using kren::battle::CountDown;

namespace {

TEST(CountDown, FigureAndTimeOutByLimitAndFrames)
{
    // Each case runs more frames than it needs to reach its limit, so a time-out that ran twice,
    // or one that ran despite an abort, would be noticed.
    struct Case {
        const char* name;
        int limit;
        // The quarter and half seconds are exact in binary, so forty quarters add up to exactly 10
        // and the time-out falls on the expected frame without rounding.
        double frame; // seconds per frame
        int frames;
        // The figure shows once five seconds or less remain after a frame. From 10 that is frame 5
        // at one second each, or frame 20 at a quarter. Limits of 5 and 3 show it on frame 1.
        int figureFrame; // first frame (1-based) after which the figure shows; 0 never
        // A limit of 0 still waits for the first frame: the time-out runs from advance(), not
        // while the countdown is being started.
        int timeOutFrame; // frame after which the time-out has run; 0 never
        bool aborted;
    };
    const Case cases[] = {
        { "ten seconds", 10, 1.0, 14, 5, 10, false },
        { "ten seconds in quarter frames", 10, 0.25, 44, 20, 40, false },
        { "five seconds", 5, 0.5, 12, 1, 10, false },
        { "three seconds", 3, 1.0, 5, 1, 3, false },
        { "zero seconds still answers", 0, 1.0 / 60.0, 3, 0, 1, false },
        { "aborted", 10, 1.0, 12, 5, 0, true },
    };
    for (const Case& c : cases) {
        BattleUiTable table;
        table.level->setup();
        if (c.aborted) {
            // An aborted battle still shows the figure on frame 5, but passes frame 10 without
            // running the time-out.
            table.host->flags |= kren::battle::BattleUiHost::abortedFlag;
        }
        int timeOuts = 0;
        table.level->startCountDown(c.limit, { 30.0f, 40.0f, 0.0f }, [&] { ++timeOuts; });
        const auto countDown = table.level->countDown();
        ASSERT_TRUE(countDown) << c.name;
        // Clears ids recorded during setup and start, so the final check counts the countdown's
        // own sound alone.
        table.level->taken();
        for (int frame = 1; frame <= c.frames; ++frame) {
            countDown->advance(c.frame);
            const bool figure = c.figureFrame != 0 && frame >= c.figureFrame;
            EXPECT_EQ(countDown->hasShownFigure(), figure) << c.name << ", frame " << frame;
            // Compares the running total after every frame, which catches a time-out that is
            // early, late or repeated.
            const int expected = c.timeOutFrame != 0 && frame >= c.timeOutFrame ? 1 : 0;
            EXPECT_EQ(timeOuts, expected) << c.name << ", frame " << frame;
        }
        if (c.figureFrame != 0) {
            ASSERT_TRUE(countDown->figure()) << c.name;
            EXPECT_EQ(countDown->figure()->getId(), CountDown::figureCluster);
            EXPECT_EQ(countDown->figure()->currentAnimationId(), CountDown::figureClip);
            EXPECT_EQ(countDown->figure()->locator().getPosition(), glm::vec3(30.0f, 40.0f, 0.0f));
            // A single id after all frames means the sound plays when the figure appears and is
            // not repeated each second.
            EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { CountDown::soundId }) << c.name;
        } else {
            EXPECT_TRUE(table.level->taken().empty()) << c.name;
        }
    }
}

TEST(CountDown, ATimeOutThatRemovesItsOwnCountdownRunsToTheEnd)
{
    BattleUiTable table;
    table.level->setup();
    int runs = 0;
    table.level->startCountDown(1, glm::vec3(0.0f), [&] {
        // Drops the level's hold on the countdown from inside its own callback. The increment
        // after it uses a captured reference, so the callback must still be intact at that point.
        table.level->removeCountDown();
        ++runs;
    });
    const std::weak_ptr<CountDown> weak = table.level->countDown();
    // The temporary from lock() shares ownership until this statement ends, so the countdown
    // outlives its removal within the call. Once the temporary is gone, the weak pointer must have
    // expired.
    weak.lock()->advance(2.0);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(table.level->countDown());
    EXPECT_TRUE(weak.expired());
}

TEST(CountDown, RemovingItTakesTheFigureAwayAndStartingAnotherReplacesIt)
{
    BattleUiTable table;
    table.level->setup();
    table.level->startCountDown(3, glm::vec3(0.0f), [] {});
    // With a limit of 3 the figure is due from the first frame, however short that frame is.
    table.level->countDown()->advance(0.1);
    const auto figure = table.level->countDown()->figure();
    ASSERT_TRUE(figure);
    EXPECT_FALSE(figure->isDetached());
    const std::weak_ptr<CountDown> first = table.level->countDown();
    table.level->startCountDown(9, glm::vec3(0.0f), [] {});
    // The weak pointer keeps nothing alive, so expiry proves that the level let go of the first
    // countdown when the second began.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(figure->isDetached());
    // Exactly the new limit, as no frame has been handed to the second countdown.
    EXPECT_EQ(table.level->countDown()->remaining(), 9.0);
    table.level->removeCountDown();
    EXPECT_FALSE(table.level->countDown());
    EXPECT_EQ(table.level->countDownAnchor(), 0u);
}

TEST(CountDown, TheTimerSitsNextToTheLocalHandAndMovesOverAPick)
{
    for (const int layout : { 0, 2 }) {
        BattleUiTable table;
        table.option().battleLayout = layout;
        table.level->setup();
        table.level->startTimer(10, [] {});
        // The fake projection is (x, y) x 10.
        const glm::vec3 expected = layout == 2 ? glm::vec3((10.0f + 1.85f) * 10.0f, 0.0f, 0.0f)
                                               : glm::vec3((-12.0f + 13 * 2.0f) * 10.0f, 26.0f, 0.0f);
        const glm::vec3 at = table.level->countDown()->position();
        EXPECT_NEAR(at.x, expected.x, 1e-3f) << layout;
        EXPECT_NEAR(at.y, expected.y, 1e-3f) << layout;
        table.level->moveCountDownToPick(2, 4);
        // The place lies midway between picks 2 and 4, at step 3: (-12 + 6) * 10 = -60. It is the
        // same in both layouts.
        EXPECT_NEAR(table.level->countDown()->position().x, (-12.0f + 3 * 2.0f) * 10.0f, 1e-3f);
        EXPECT_NEAR(table.level->countDown()->position().y, 71.0f, 1e-3f);
    }
}

TEST(CountDown, AtTheButtonRowItFollowsTheLayoutThirtyTwoHigherInTheWideOne)
{
    BattleUiTable table;
    table.level->setup();
    // Two buttons are shown before the countdown starts, since its place depends on the row in
    // use.
    table.level->showButton(0);
    table.level->showButton(34);
    table.level->startAnchoredCountDown(8, BattleUi::buttonRowAnchor, [] {});
    // The level's two-button row has its countdown place at (840, 260) for layout 0 and
    // (840, 220) for layout 2, above the buttons on the 1280 x 720 screen.
    EXPECT_EQ(table.level->countDown()->position(), glm::vec3(840.0f, 260.0f, 0.0f));
    table.option().battleLayout = 2;
    table.level->applyLayout();
    // Applying the layout moves the running countdown without a restart, to y = 252.
    EXPECT_EQ(table.level->countDown()->position(), glm::vec3(840.0f, 220.0f + 32.0f, 0.0f));
}

} // namespace
