// The three setting toggles over the pack's battle2d level: the table of setting values (start
// state, lock mark, whether a press counts, the reset at a hand result), settings changes, the
// game modes that are not ordinary, and the call hint on the second toggle.

#include "BattleUiFixture.h"

#include <gtest/gtest.h>

using namespace krentest;
using kren::battle::BattleUi;

namespace {

// Effect ids the level plays when a toggle goes on or off.
constexpr std::uint32_t soundOn = 1983809271;
constexpr std::uint32_t soundOff = 1865930573;

// The conditional yields a reference to the chosen field, which is then assigned; an index other
// than 0 or 1 means the third toggle. The level notices the value at setup() or
// applyToggleSettings(), not here.
void setToggle(kren::framework::Option& option, int index, int value)
{
    (index == 0 ? option.battleToggle1 : index == 1 ? option.battleToggle2 : option.battleToggle3) = value;
}

// Runs the five values on each of the three toggles, so a rule that held for just one toggle would
// fail with its index in the message.
TEST(BattleUiToggles, EachSettingValueGivesItsStartStateLockPressAndReset)
{
    struct Case {
        int value;
        bool startsOn;
        bool lockShown;
        bool pressTurnsOn; // a press from the start state
        bool onAfterReset; // after a press (when it counted) and a hand result
        // Zero means that the test expects no particular clip here.
        std::uint32_t startClip;
    };
    // Values 0 and 1 both start off and accept a press, but at the hand result 0 keeps the toggle
    // on while 1 turns it off. Value 2 is locked on and 3 locked off, both with the mark. Value 4
    // stays off and ignores presses without showing the mark.
    const Case cases[] = {
        { 0, false, false, true, true, 1133244084 },
        { 1, false, false, true, false, 1133244084 },
        { 2, true, true, false, true, 0 },
        { 3, false, true, false, false, 1133244084 },
        { 4, false, false, false, false, 0 },
    };
    for (const Case& c : cases) {
        for (int index = 0; index < 3; ++index) {
            // A fresh table for each pair, with the setting made before setup(), so no state from
            // an earlier press gets in.
            BattleUiTable table;
            ASSERT_TRUE(table.loaded);
            setToggle(table.option(), index, c.value);
            table.level->setup();
            const auto toggle = table.level->toggleAt(static_cast<std::size_t>(index));
            ASSERT_TRUE(toggle && toggle->element && toggle->lockMark) << index;
            const std::string label
                = "value " + std::to_string(c.value) + ", toggle " + std::to_string(index);
            EXPECT_EQ(toggle->isOn(), c.startsOn) << label;
            EXPECT_EQ(toggle->lockMark->isVisible(), c.lockShown) << label;
            if (c.value == 2) {
                // Locked on: the start clip, then the toggle's own on clip.
                EXPECT_EQ(toggle->element->currentAnimationId(), BattleUi::Toggle::clipOn) << label;
            } else if (c.startClip != 0) {
                EXPECT_EQ(toggle->element->currentAnimationId(), c.startClip) << label;
            }
            // Discards the sounds of set-up, so that what follows belongs to the press.
            table.level->taken();
            table.level->onPress(toggle->element);
            // A press that counts plays exactly one sound and an ignored one plays none, which
            // makes the sound the sign that it was accepted.
            const bool pressed = table.level->sounds.size() == 1;
            EXPECT_EQ(pressed, c.value <= 1) << label;
            if (c.value <= 1) {
                EXPECT_TRUE(toggle->isOn()) << label;
                EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { soundOn }) << label;
            } else {
                EXPECT_EQ(toggle->isOn(), c.startsOn) << label;
            }
            // After the presses above, only value 1 has something to undo here: it goes from on to
            // off with the off sound. The others keep their state and stay silent.
            table.level->resetHandToggles();
            EXPECT_EQ(toggle->isOn(), c.onAfterReset || (c.value == 2)) << label;
            if (c.value == 1) {
                EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { soundOff }) << label;
            } else {
                EXPECT_TRUE(table.level->taken().empty()) << label;
            }
        }
    }
}

// Layouts 0 and 1 share the narrow elements and layout 2 has the wide ones. Both sets exist in the
// level, so the unused one has to be suppressed or both would be drawn.
TEST(BattleUiToggles, TheLayoutPicksTheElementsAndTheOtherLayoutsAreSuppressed)
{
    for (const int layout : { 0, 1, 2 }) {
        BattleUiTable table;
        table.option().battleLayout = layout;
        table.level->setup();
        const std::uint32_t wide[] = { 1221947006, 1516290448, 1658627829 };
        const std::uint32_t narrow[] = { 1188743539, 1607702729, 685025375 };
        for (int index = 0; index < 3; ++index) {
            const auto shown = table.object(layout == 2 ? wide[index] : narrow[index]);
            const auto other = table.object(layout == 2 ? narrow[index] : wide[index]);
            EXPECT_EQ(table.level->toggleAt(static_cast<std::size_t>(index))->element, shown) << layout;
            EXPECT_FALSE(suppressed(shown)) << layout;
            EXPECT_TRUE(suppressed(other)) << layout;
            // The first text mesh carries the label. The second starts empty and suppressed; the
            // call hint writes to it later.
            EXPECT_EQ(textOf(shown, 449907926), index == 0 ? "auto" : index == 1 ? "no calls" : "discard");
            EXPECT_EQ(textOf(shown, 560441897), "");
            const auto second = shown->findTextMeshObject(560441897);
            ASSERT_TRUE(second);
            EXPECT_TRUE(suppressed(second));
        }
    }
}

// Walks one toggle through the values 0, 2, 0 and 3 on a running level. Locked values force the
// state, while going back to an unlocked one removes the mark and keeps the state.
TEST(BattleUiToggles, SettingsChangesTurnLockedValuesOnAndOffAndLeaveOthersAlone)
{
    BattleUiTable table;
    table.level->setup();
    const auto toggle = table.level->toggleAt(0);
    ASSERT_FALSE(toggle->isOn());
    table.option().battleToggle1 = 2;
    table.level->applyToggleSettings();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(toggle->lockMark->isVisible());
    table.option().battleToggle1 = 0;
    table.level->applyToggleSettings();
    EXPECT_TRUE(toggle->isOn()) << "from 2 to 0 the toggle stays on";
    EXPECT_FALSE(toggle->lockMark->isVisible());
    // The toggle is still on from value 2, so value 3 really has to turn it off.
    table.option().battleToggle1 = 3;
    table.level->applyToggleSettings();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(toggle->lockMark->isVisible());
}

// Values 2 and 3 would show lock marks, and 2 would turn the toggle on, in the ordinary mode; here
// the mode has to win over both.
TEST(BattleUiToggles, OutsideTheOrdinaryModeEveryToggleIsOffAndHidden)
{
    BattleUiTable table;
    table.host->ordinary = false;
    table.option().battleToggle1 = 2;
    table.option().battleToggle2 = 3;
    table.level->setup();
    for (std::size_t index = 0; index < 3; ++index) {
        const auto toggle = table.level->toggleAt(index);
        EXPECT_FALSE(toggle->isOn()) << index;
        EXPECT_FALSE(toggle->element->isVisible()) << index;
        EXPECT_FALSE(toggle->lockMark->isVisible()) << index;
    }
    EXPECT_FALSE(table.level->isAutoToggleOn());
}

// Runs with the toggle off and on beforehand, because the hint turns it on in either case and has
// to remember what it was.
TEST(BattleUiToggles, TheCallHintTakesTheSecondToggleAndAPressClearsTheMarksAndRestoresIt)
{
    for (const bool wasOn : { false, true }) {
        BattleUiTable table;
        table.level->setup();
        const auto toggle = table.level->toggleAt(1);
        if (wasOn) {
            // Turned on through the normal press, whose sound is then discarded.
            table.level->pressToggle(*toggle);
        }
        table.level->taken();
        // The hint starts by polling: update() finds the host's filter and takes over the toggle,
        // no event is needed.
        table.host->callFilter = true;
        table.level->update(0.0);
        ASSERT_TRUE(table.level->isCallHintActive());
        EXPECT_TRUE(toggle->isOn());
        EXPECT_EQ(textOf(toggle->element, 449907926), "鳴牌指定");
        EXPECT_EQ(textOf(toggle->element, 560441897), "鳴牌指定");
        EXPECT_EQ(toggle->element->getMeshObject(0)->color(), glm::vec4(1.0f, 0.5f, 0.5f, 1.0f));
        // The on sound is played even when the toggle was on already.
        EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { soundOn });

        // A settings change during the hint leaves the second toggle alone.
        table.option().battleToggle2 = 3;
        table.level->applyToggleSettings();
        EXPECT_TRUE(toggle->isOn());
        table.option().battleToggle2 = 0;

        // The press runs the hint's callable, which clears itself while it runs.
        table.level->onPress(toggle->element);
        EXPECT_FALSE(table.level->isCallHintActive());
        // The hint's callable asks the host once to clear the marks, and the fake drops its filter
        // in answer.
        EXPECT_EQ(table.host->filterClears, 1);
        EXPECT_FALSE(table.host->callFilter);
        EXPECT_EQ(toggle->isOn(), wasOn) << "the state from before the hint";
        // The callable has to be gone, or the next ordinary press would run the hint's end again.
        EXPECT_FALSE(toggle->onChange);
        EXPECT_EQ(textOf(toggle->element, 449907926), "no calls");
        EXPECT_EQ(toggle->element->getMeshObject(0)->color(), glm::vec4(1.0f));
        // The hint's end sound, then the press sound for the final state.
        EXPECT_EQ(
            table.level->taken(), (std::vector<std::uint32_t> { soundOff, wasOn ? soundOn : soundOff }));
    }
}

// Two ways for the hint to end without a press, both noticed by the next update().
TEST(BattleUiToggles, TheHintEndsWhenTheMarksAreGoneOrTheTableGetsReady)
{
    BattleUiTable table;
    table.level->setup();
    table.host->callFilter = true;
    table.level->update(0.0);
    ASSERT_TRUE(table.level->isCallHintActive());
    table.host->callFilter = false;
    // The toggle was off before the hint, so it returns to off.
    table.level->update(0.0);
    EXPECT_FALSE(table.level->isCallHintActive());
    EXPECT_FALSE(table.level->toggleAt(1)->isOn());

    table.host->callFilter = true;
    table.level->update(0.0);
    ASSERT_TRUE(table.level->isCallHintActive());
    // The first readiness bit is enough, although the host's filter was still set when it arrived.
    table.level->markReady(0x1);
    table.level->update(0.0);
    EXPECT_FALSE(table.level->isCallHintActive());
}

TEST(BattleUiToggles, ACallableThatReplacesItselfWhileRunningStillRunsToItsEnd)
{
    // The closure holds more than the callable's inline buffer, so clearing it while it runs would
    // free what it still reads (the address sanitizer reports it).
    BattleUi::Toggle toggle;
    auto runs = std::make_shared<int>(0);
    // Sixty-four characters are more than common string implementations keep inline, so the text
    // lies on the heap and goes with the closure.
    const std::string tag(64, 'x');
    // The counter is shared so that it can be read after the closure is gone. The tag is read
    // after the assignment of null, which is the access under test: 64 is added once.
    toggle.onChange = [&toggle, runs, tag] {
        toggle.onChange = nullptr;
        *runs += static_cast<int>(tag.size());
    };
    toggle.toggle();
    EXPECT_EQ(*runs, 64);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_FALSE(toggle.onChange);
    // No callable is left, so the state changes but the counter stays at 64.
    toggle.toggle();
    EXPECT_EQ(*runs, 64);
}

// A call button has one element for each layout. The hidden ones change too, so another layout
// would show the same state.
TEST(BattleUiToggles, AMultiButtonChangesAllThreeElementsButRunsNoCallable)
{
    BattleUiTable table;
    table.level->setup();
    table.level->showButton(33);
    ASSERT_EQ(table.level->buttons().size(), 1u);
    const auto button = table.level->buttons()[0];
    int runs = 0;
    // Set on purpose, to prove that this kind of toggle leaves it alone.
    button->onChange = [&] { ++runs; };
    button->toggle();
    EXPECT_TRUE(button->isOn());
    for (const Object& element : button->elements)
        EXPECT_EQ(element->currentAnimationId(), BattleUi::Toggle::clipOn);
    EXPECT_EQ(runs, 0);
}

TEST(BattleUiToggles, TheQueriesAnswerTheTogglesAndTheDevelopmentAutoPlay)
{
    BattleUiTable table;
    table.level->setup();
    EXPECT_FALSE(table.level->isAutoToggleOn());
    // Bit 0x2 answers for the auto toggle while the toggle itself stays off.
    table.option().developFlags = 0x2;
    EXPECT_TRUE(table.level->isAutoToggleOn());
    // The third toggle drives the discard query and must not leak into the no-call query, which
    // belongs to the second.
    table.level->pressToggle(*table.level->toggleAt(2));
    EXPECT_TRUE(table.level->isDiscardToggleOn());
    EXPECT_FALSE(table.level->isNoCallToggleOn());
}

} // namespace
