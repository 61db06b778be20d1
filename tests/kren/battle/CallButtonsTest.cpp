// The call and answer buttons over the pack's battle2d level: the rows a prompt's answers make, what
// a click on each kind sends or starts, the riichi switch, the tip balloon and the confirmation
// panel.

#include "BattleUiFixture.h"

#include "kren/battle/CountDown.h"
#include "kren/event/Event.h"

#include <gtest/gtest.h>

using namespace krentest;
using kren::battle::BattleUi;

namespace {

// Effect ids, compared with what the level recorded.
constexpr std::uint32_t soundOn = 1983809271;
constexpr std::uint32_t soundOff = 1865930573;
constexpr std::uint32_t confirmGroup = 1991973152;
constexpr std::uint32_t confirmPanel = 982434829;

// Where the level's rows put button i of n on the 1280 x 720 screen: x = 160 i - 80 (n - 1) + 840,
// y by layout.
glm::vec3 rowPlace(int index, int count, int layout)
{
    // The row is centred on x = 840 with 160 between neighbours: one button stands at 840, two at
    // 760 and 920, five from 520 to 1160. The layout indexes the array and has to be 0, 1 or 2.
    const float y[] = { 180.0f, 160.0f, 140.0f };
    return { 160.0f * index - 80.0f * (count - 1) + 840.0f, y[layout], 0.0f };
}

TEST(CallButtons, EachPromptGivesItsButtonsInTheRowForTheirCount)
{
    // The ids are given in the order in which the prompt shows its buttons; that order is also the
    // order in the row.
    struct Case {
        const char* prompt;
        std::vector<std::uint32_t> ids;
        std::vector<std::string> labels;
    };
    // Covers rows of one, two, four and five buttons, so the places for different counts are
    // compared. Ids 29 and 30 share a label, so the id and not the text tells them apart.
    const Case cases[] = {
        { "naki? with ron, kan, pon and chi", { 0, 36, 35, 34, 33 },
            { "キャンセル", "ロン", "カン", "ポン", "チー" } },
        { "sutehai? with tsumo, riichi and kans", { 18, 28, 29, 30 }, { "ツモ", "リーチ", "カン", "カン" } },
        { "tenpai?", { 37, 38 }, { "テンパイ", "ノーテン" } },
        { "naki? with pon only", { 0, 34 }, { "キャンセル", "ポン" } },
        { "a lone win", { 36 }, { "ロン" } },
    };
    for (const int layout : { 0, 1, 2 }) {
        for (const Case& c : cases) {
            BattleUiTable table;
            table.option().battleLayout = layout;
            table.level->setup();
            for (const std::uint32_t id : c.ids)
                table.level->showButton(id);
            // An unknown id must leave the row as it is; a blank button would shift the others,
            // since the places depend on the count.
            table.level->showButton(99); // not an answer: no button
            const auto& buttons = table.level->buttons();
            ASSERT_EQ(buttons.size(), c.ids.size()) << c.prompt;
            const int count = static_cast<int>(buttons.size());
            for (int i = 0; i < count; ++i) {
                const auto& button = buttons[static_cast<std::size_t>(i)];
                const std::string label = std::string(c.prompt) + ", layout " + std::to_string(layout)
                    + ", button " + std::to_string(i);
                EXPECT_EQ(button->id, c.ids[static_cast<std::size_t>(i)]) << label;
                const Object shown = button->element(layout);
                ASSERT_TRUE(shown) << label;
                EXPECT_TRUE(shown->isVisible()) << label;
                // Elements for the other layouts exist too but have to be hidden, or the button
                // would appear several times.
                for (int other = 0; other < 3; ++other) {
                    if (other != layout) {
                        EXPECT_FALSE(button->element(other)->isVisible()) << label;
                    }
                }
                EXPECT_EQ(textOf(shown), c.labels[static_cast<std::size_t>(i)]) << label;
                EXPECT_EQ(shown->currentAnimationId(), BattleUi::clipAppear) << label;
                const glm::vec3 at = shown->locator().getPosition();
                EXPECT_EQ(at, rowPlace(i, count, layout)) << label;
                // Checked apart from the formula, which the test itself supplies: the outermost
                // places, 520 and 1160, lie within the width of 1280.
                EXPECT_TRUE(at.x > 0.0f && at.x < 1280.0f && at.y > 0.0f && at.y < 720.0f)
                    << label << ": on the screen";
                // Layout 2 stretches the button to 1.5 times its height. The text is scaled by 1 /
                // 1.5 in return, so that its letters keep their proportions.
                const glm::vec3 scale = layout == 2 ? glm::vec3(1.0f, 1.5f, 1.0f) : glm::vec3(1.0f);
                EXPECT_EQ(shown->locator().getScale(), scale) << label;
                if (layout == 2) {
                    const auto text = shown->findTextMeshObject(0);
                    EXPECT_NEAR(text->locator().getScale().y, 1.0f / 1.5f, 1e-6f) << label;
                    EXPECT_EQ(text->locator().getPosition(), glm::vec3(0.0f, 80.0f, 0.0f)) << label;
                }
            }
        }
    }
}

// The rows go up to five. A sixth button is still created and listed, but it stays at the origin
// and the five before it are not moved.
TEST(CallButtons, ASixthButtonIsNotPlacedAndTheFiveKeepTheirPlaces)
{
    BattleUiTable table;
    table.level->setup();
    for (const std::uint32_t id : { 0, 36, 35, 34, 33 })
        table.level->showButton(id);
    table.level->showButton(18);
    ASSERT_EQ(table.level->buttons().size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.level->buttons()[static_cast<std::size_t>(i)]->element(0)->locator().getPosition(),
            rowPlace(i, 5, 0));
    EXPECT_EQ(table.level->buttons()[5]->element(0)->locator().getPosition(), glm::vec3(0.0f));
}

TEST(CallButtons, AClickSendsItsAnswerOrOpensThePickAndTheButtonsLeave)
{
    // What is pressed and how the host answers, then what has to be recorded. A button leads
    // either to a command sent or to a call begun, never to both.
    struct Case {
        std::uint32_t pressed;
        bool pickOpens;
        std::vector<std::uint32_t> sent;
        std::vector<std::uint32_t> calls;
        std::vector<std::uint32_t> sounds;
        bool countdownKept; // moved over the pick
    };
    // The cancel button 0 sends command 32, whereas 36, 30 and 37 send their own id. Calls go
    // through beginCall() and send nothing themselves.
    const Case cases[] = {
        { 0, false, { 32 }, {}, { soundOff }, false },
        { 36, false, { 36 }, {}, {}, false },
        { 35, false, {}, { 35 }, {}, false }, // one candidate: the call leaves at once
        { 33, true, {}, { 33 }, {}, true }, // several: the pick opens
        { 34, true, {}, { 34 }, {}, true },
        { 30, false, { 30 }, {}, {}, false },
        { 37, false, { 37 }, {}, {}, false },
    };
    for (const Case& c : cases) {
        BattleUiTable table;
        table.level->setup();
        table.host->pickOpens = c.pickOpens;
        // The pressed id comes last even when it is 0 or 36, which then appears twice, so the
        // button under test is at index 2 in each case.
        for (const std::uint32_t id : { 0u, 36u, c.pressed })
            table.level->showButton(id);
        // A countdown and a tip are put up before the click, to see whether they leave with the
        // buttons or move over to the pick. Its time-out does nothing.
        table.level->startAnchoredCountDown(8, BattleUi::buttonRowAnchor, [] {});
        table.level->showTip("pick a call");
        // A copy of the list: the click empties the level's own, and the test still has to follow
        // the clips of these buttons.
        const auto buttons = table.level->buttons();
        const auto pressed = buttons[2];
        // Discards the sounds made so far, so that the comparison below covers just the click.
        table.level->taken();
        table.level->onClick(
            pressed->element(0), std::make_shared<kren::event::Event>(kren::event::Event::click));
        EXPECT_EQ(table.host->sent, c.sent) << c.pressed;
        EXPECT_EQ(table.host->calls, c.calls) << c.pressed;
        EXPECT_EQ(table.level->taken(), c.sounds) << c.pressed;
        EXPECT_TRUE(table.level->buttons().empty()) << c.pressed;
        EXPECT_EQ(pressed->element(0)->currentAnimationId(), BattleUi::clipPressed) << c.pressed;
        EXPECT_EQ(buttons[0]->element(0)->currentAnimationId(), BattleUi::clipDisappear) << c.pressed;
        // The pressed button and the others play out and leave the screen.
        for (int step = 0; step < 20; ++step)
            for (const auto& button : buttons)
                for (const int layout : { 0, 1, 2 })
                    button->element(layout)->advance(zek::util::Duration::fromSeconds(0.1));
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (const int layout : { 0, 1, 2 })
                EXPECT_TRUE(buttons[i]->element(layout)->isDetached())
                    << c.pressed << ", button " << i << ", layout " << layout;
        // Fatal, because the branch below uses the countdown when it should be there.
        ASSERT_EQ(static_cast<bool>(table.level->countDown()), c.countdownKept) << c.pressed;
        const auto balloon = table.object(2087924172);
        if (c.countdownKept) {
            // Over hand tiles 2 to 4 through the fake projection.
            EXPECT_EQ(table.level->countDown()->position(), glm::vec3(-60.0f, 71.0f, 0.0f));
            EXPECT_EQ(balloon->currentAnimationId(), BattleUi::clipAppear);
        } else {
            EXPECT_EQ(balloon->currentAnimationId(), BattleUi::clipDisappear);
        }
    }
}

// Unlike the other answers, riichi works as a switch: a press opens the pick with command 20, the
// next one cancels it, and the row stays so that the player can still choose something else.
TEST(CallButtons, RiichiSwitchesThePickOnAndOffAndStays)
{
    BattleUiTable table;
    table.level->setup();
    table.level->showButton(28);
    table.level->showButton(18);
    const auto riichi = table.level->buttons()[0];
    EXPECT_FALSE(table.level->isRiichiToggleOn());
    table.level->taken();
    table.level->onButton(riichi);
    EXPECT_TRUE(table.level->isRiichiToggleOn());
    EXPECT_EQ(table.host->calls, std::vector<std::uint32_t> { 20 });
    table.level->onButton(riichi);
    EXPECT_FALSE(table.level->isRiichiToggleOn());
    EXPECT_EQ(table.host->cancels, 1);
    EXPECT_EQ(table.level->taken(), (std::vector<std::uint32_t> { soundOn, soundOff }));
    // Both buttons are still there, and nothing was sent in either direction.
    EXPECT_EQ(table.level->buttons().size(), 2u);
    EXPECT_TRUE(table.host->sent.empty());
}

// Maps the command of an automatic answer to the button that a player would have pressed.
TEST(CallButtons, AnAutomaticAnswerFindsItsButtonWithoutChangingAnything)
{
    struct Case {
        std::uint32_t command;
        bool riichiDiscard;
        std::uint32_t button;
    };
    // Most answers have a button with their own id. Commands 29 and 30 lead to the button 35, and
    // 32 to the cancel button 0. Command 27 means button 28 only when it is the riichi discard,
    // otherwise 0.
    const Case cases[] = {
        { 18, false, 18 },
        { 28, false, 28 },
        { 33, false, 33 },
        { 36, false, 36 },
        { 38, false, 38 },
        { 29, false, 35 },
        { 30, false, 35 },
        { 32, false, 0 },
        { 27, true, 28 },
        { 27, false, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BattleUi::buttonIdFor(c.command, c.riichiDiscard), c.button) << c.command;
    BattleUiTable table;
    table.level->setup();
    table.level->showButton(0);
    table.level->showButton(35);
    // Command 29 finds button 35. The call returns the match but neither sends the answer nor
    // removes the row; the checks below hold it to that.
    const auto found = table.level->pressButton(29, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->id, 35u);
    EXPECT_EQ(table.level->buttons().size(), 2u);
    EXPECT_TRUE(table.host->sent.empty());
}

// With tips off the balloon keeps its gone clip and its empty text, and hiding must not start the
// disappear clip, which would bring it into view.
TEST(CallButtons, TheTipBalloonNeverShowsWithTipsOff)
{
    for (const bool off : { false, true }) {
        BattleUiTable table;
        table.option().battleTipsOff = off;
        table.level->setup();
        const auto balloon = table.object(2087924172);
        table.level->showTip("a tip");
        EXPECT_EQ(balloon->currentAnimationId(), off ? BattleUi::clipGone : BattleUi::clipAppear) << off;
        EXPECT_EQ(textOf(balloon), off ? "" : "a tip") << off;
        table.level->hideTip();
        EXPECT_EQ(balloon->currentAnimationId(), off ? BattleUi::clipGone : BattleUi::clipDisappear) << off;
    }
}

TEST(CallButtons, TheConfirmationPanelSendsYesOnceAndItsTimeOutSendsYes)
{
    BattleUiTable table;
    table.level->setup();
    // The first number is the text id behind "ready", the second the seconds until the time-out.
    table.level->showConfirmPanel(1390282253, 10);
    const auto panel = table.object(confirmPanel);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(suppressed(panel));
    EXPECT_EQ(textOf(panel), "ready");
    EXPECT_NE(table.level->flags() & BattleUi::confirmOpenFlag, 0u);
    // On the panel's countdown place, child for layout 0.
    ASSERT_TRUE(table.level->countDown());
    EXPECT_EQ(table.level->countDown()->position(), glm::vec3(640.0f, 320.0f, 0.0f));
    // The whole ten seconds in one step run the countdown out, and that sends command 31 just as a
    // click does.
    table.level->countDown()->advance(10.0);
    EXPECT_EQ(table.host->sent, std::vector<std::uint32_t> { 31 });

    // Emptied so that the click starts from nothing.
    table.host->sent.clear();
    table.level->taken();
    table.level->onClick(panel, std::make_shared<kren::event::Event>(kren::event::Event::click));
    // Confirming again after the click must add nothing: the two calls together give one command
    // 31.
    table.level->confirmResult();
    EXPECT_EQ(table.host->sent, std::vector<std::uint32_t> { 31 });
    EXPECT_EQ(panel->currentAnimationId(), BattleUi::clipPressed);
    EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { 127277135 });
    // The confirmed panel plays its press and leaves, its text with it.
    for (int step = 0; step < 20; ++step)
        panel->advance(zek::util::Duration::fromSeconds(0.1));
    EXPECT_TRUE(panel->isDetached());

    // Hiding the buttons closes the group outside a result panel.
    table.level->hideButtons();
    EXPECT_EQ(table.level->flags() & BattleUi::confirmOpenFlag, 0u);
    EXPECT_FALSE(table.level->findGroup(confirmGroup)->isOpen());
}

// A countdown can outlive its level when someone else holds it, so its time-out must not reach
// into a level that has been destroyed.
TEST(CallButtons, ThePanelsTimeOutAfterTheLevelIsGoneSendsNothing)
{
    BattleUiTable table;
    table.level->setup();
    table.level->showConfirmPanel(1390282253, 3);
    // The test's own reference keeps the countdown alive after the level lets go of it.
    const auto countDown = table.level->countDown();
    table.level->closeLevel();
    // Closed first and then released; the table's destructor finds null and does not close it
    // again.
    table.level.reset();
    // One of the three seconds passes, then five more run past the end in a single step. The
    // time-out fires with no level left.
    countDown->advance(1.0);
    countDown->advance(5.0);
    EXPECT_TRUE(countDown->hasRunOut());
    EXPECT_TRUE(table.host->sent.empty());
}

// Result mode takes the row away but keeps the confirmation group open, which the result panel
// needs.
TEST(CallButtons, InResultModeTheButtonsStayHiddenAndTheGroupStaysOpen)
{
    BattleUiTable table;
    table.level->setup();
    table.level->showButton(0);
    table.level->setResultMode(true);
    EXPECT_TRUE(table.level->buttons().empty());
    EXPECT_NE(table.level->flags() & BattleUi::resultModeFlag, 0u);
    EXPECT_TRUE(table.level->findGroup(confirmGroup)->isOpen());
    // Outside result mode this call would close the group.
    table.level->hideButtons();
    EXPECT_TRUE(table.level->findGroup(confirmGroup)->isOpen());
    table.level->setResultMode(false);
    EXPECT_EQ(table.level->flags() & BattleUi::resultModeFlag, 0u);
}

} // namespace
