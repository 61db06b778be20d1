// The waiting room over the pack's battle2d level: the players-missing notice, the start and leave
// buttons, the offer badge, the creator line and the tips, and how they leave at game start.

#include "BattleUiFixture.h"

#include "kren/event/Event.h"

#include <gtest/gtest.h>

using namespace krentest;
using kren::battle::BattleUi;

namespace {

// The ids for the notice, the tip line and the creator line are looked up through table.object;
// tipMesh picks the text read inside the tip line, and the two clip ids are compared with
// currentAnimationId.
constexpr std::uint32_t notice = 356804190;
constexpr std::uint32_t tipLine = 2070855126;
constexpr std::uint32_t tipMesh = 1117125681;
constexpr std::uint32_t creatorInfo = 1422642569;
constexpr std::uint32_t clipRose = 1291004439;
constexpr std::uint32_t clipFell = 77652223;
// The order counts: the tip machine's index is a position in this list, so the text of tipTexts[3]
// is the one expected when tipIndex() is 3.
constexpr std::array<std::uint32_t, 10> tipTexts { 199739949, 2095119035, 1709812481, 317627287, 210374196,
    2072854178, 1652846360, 360931214, 87835167, 1916498569 };

// Builds a click whose node is already the given object, so a test hands it straight to onEvent
// and needs no screen position. The button's own state still decides whether the click is taken.
std::shared_ptr<kren::event::Event> clickOn(const Object& object)
{
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
    event->node = object;
    return event;
}

// Each row gets a table of its own. The configured player count is set before setup, the seated
// count after it, and onPlayerAdded then rewrites the notice. The number is the configured count
// minus the seated count, with at least one taken as seated: 4 and 2 give 2, while 4 and 0 give 4
// - 1 = 3.
TEST(WaitingRoom, TheNoticeCountsThePlayersStillMissing)
{
    struct Case {
        // Empty means that no player count is configured; there is then nothing to subtract from,
        // and the notice must be left alone.
        std::optional<std::int32_t> configured;
        std::int32_t seated;
        const char* text; // null: the notice keeps its text
    };
    const Case cases[] = {
        { 4, 2, "2 missing" },
        { 4, 0, "3 missing" }, // before anyone sits, one counts as seated
        { 3, 1, "2 missing" },
        { 4, 4, "0 missing" },
        { std::nullopt, 2, nullptr },
    };
    for (const Case& c : cases) {
        BattleUiTable table;
        table.host->players = c.configured;
        table.level->setup();
        const auto object = table.object(notice);
        // A marker text written after setup, so that the row without a configured count can tell
        // an untouched notice from one that was rewritten.
        object->setText("before", 0);
        table.host->seated = c.seated;
        table.level->onPlayerAdded();
        EXPECT_EQ(textOf(object), c.text != nullptr ? c.text : "before") << c.seated;
    }
}

// The countdown is written into the same object as the players-missing notice, so showing the one
// replaces the text of the other. Hiding it is checked by the clip that starts, as the object
// leaves through an animation.
TEST(WaitingRoom, TheInactivityWarningReusesTheNotice)
{
    BattleUiTable table;
    table.level->setup();
    table.level->showIdleCountdown(15);
    const auto object = table.object(notice);
    EXPECT_TRUE(object->isVisible());
    EXPECT_EQ(textOf(object), "idle 15");
    table.level->hideIdleCountdown();
    EXPECT_EQ(object->currentAnimationId(), BattleUi::clipDisappear);
}

// A public game opens the start through a missing milestone or an open area, and its button then
// reads "start now". A private game is active as well but keeps the plain "start". Each row clicks
// the button whether it is active or not, so an inactive one is also shown to ignore the click.
TEST(WaitingRoom, TheStartButtonIsActiveOnlyWhenTheStartIsOpenOrTheGamePrivate)
{
    struct Case {
        const char* name;
        bool isPrivate, lacksMilestone, areaOpens;
        // 0x240 is 0x200 and 0x40 together. The row with 0x40 alone stays inactive, so it takes
        // the additional 0x200 to make the button active again.
        std::uint32_t clientFlags;
        bool active;
        const char* text;
    };
    const Case cases[] = {
        { "public, achievement held, area closed", false, false, false, 0, false, "start" },
        { "public, first battle still ahead", false, true, false, 0, true, "start now" },
        { "public, area open", false, false, true, 0, true, "start now" },
        { "private", true, false, false, 0, true, "start" },
        { "restoring after the start was sent", false, false, false, 0x240, true, "start" },
        { "only the start sent", false, false, false, 0x40, false, "start" },
    };
    for (const Case& c : cases) {
        // A new table for each row, because an accepted click raises the start count and sets a
        // flag on the host that the next row would otherwise inherit.
        BattleUiTable table;
        table.host->privateGame = c.isPrivate;
        table.host->lacksMilestone = c.lacksMilestone;
        table.host->areaOpens = c.areaOpens;
        table.host->client = c.clientFlags;
        table.level->setup();
        const Object start = table.level->startButton();
        ASSERT_TRUE(start) << c.name;
        // The button has to sit exactly on the level's node of this id; comparing with the node's
        // world matrix takes the transforms of its parents into account.
        EXPECT_EQ(start->locator().getMatrix(), table.level->findNode(0, 1790346896)->worldMatrix())
            << c.name;
        // Right after setup an active button is already in its shown clip, while an inactive one
        // is still in the appearing clip.
        EXPECT_EQ(start->currentAnimationId(), c.active ? BattleUi::clipShown : BattleUi::clipAppear)
            << c.name;
        EXPECT_EQ(textOf(start), c.text) << c.name;
        table.level->onEvent(clickOn(start));
        // Both effects of a click are checked together: the start is counted once on the host and
        // the request flag is raised, or neither happens.
        EXPECT_EQ(table.host->starts, c.active ? 1 : 0) << c.name;
        EXPECT_EQ((table.host->flags & kren::battle::BattleUiHost::startRequestedFlag) != 0, c.active)
            << c.name;
    }
}

// One accepted click changes several elements at once. The start button plays its pressed clip,
// the leave button and the creator line disappear, the level gives up both buttons, and the tips
// stop.
TEST(WaitingRoom, ClickingStartStopsTheTipsAndLetsTheLeaveButtonLeave)
{
    BattleUiTable table;
    table.host->privateGame = true;
    table.level->setup();
    // Both handles are fetched before the click, because the level's accessors return nothing
    // afterwards although the objects are still playing their last clips.
    const Object start = table.level->startButton();
    const Object leave = table.level->leaveButton();
    ASSERT_TRUE(start && leave);
    EXPECT_EQ(table.level->tipState(), 1);
    // The result is dropped on purpose: what setup left behind is taken out here, so the
    // comparison after the click holds just what the click added.
    table.level->taken();
    table.level->onEvent(clickOn(start));
    EXPECT_EQ(start->currentAnimationId(), BattleUi::clipPressed);
    EXPECT_EQ(leave->currentAnimationId(), BattleUi::clipDisappear);
    EXPECT_FALSE(table.level->startButton());
    EXPECT_FALSE(table.level->leaveButton());
    // The tips were still in state 1, waiting for the first text. Stopping from there goes
    // straight to 0, without the leaving state 6 that a visible tip passes through.
    EXPECT_EQ(table.level->tipState(), 0) << "the tip line had not appeared yet";
    EXPECT_EQ(table.level->taken(), std::vector<std::uint32_t> { 20559457 });
    EXPECT_EQ(table.object(creatorInfo)->currentAnimationId(), BattleUi::clipDisappear);
}

// The game is made private because a public one gets no leave button. The first click posts the
// abort and moves the button to its pressed clip; it is this change of clip that keeps a second
// click from posting again.
TEST(WaitingRoom, TheLeaveButtonPostsTheAbort)
{
    BattleUiTable table;
    table.host->privateGame = true;
    table.level->setup();
    const Object leave = table.level->leaveButton();
    ASSERT_TRUE(leave);
    EXPECT_EQ(textOf(leave, 1041255553), "");
    table.level->onEvent(clickOn(leave));
    EXPECT_EQ(table.host->abortPosts, 1);
    EXPECT_EQ(leave->currentAnimationId(), BattleUi::clipPressed);
    table.level->onEvent(clickOn(leave)); // no longer in its shown clip
    EXPECT_EQ(table.host->abortPosts, 1);
}

// Follows one badge through a series of counts, each step starting from the clip the previous one
// left. The clip depends on the old count, the new count and whether the badge has finished
// appearing.
TEST(WaitingRoom, TheOfferBadgeRisesFallsAndLeaves)
{
    BattleUiTable table;
    table.host->offersAllowed = true;
    table.level->setup();
    const Object badge = table.level->offerBadge();
    ASSERT_TRUE(badge);
    // With no offers the badge already exists but rests in its gone clip, so a later count merely
    // has to start an animation.
    EXPECT_EQ(badge->currentAnimationId(), BattleUi::clipGone);
    struct Step {
        std::int32_t count;
        std::uint32_t clip;
        const char* text;
    };
    const Step steps[] = {
        { 1, BattleUi::clipAppear, "offers 1" },
        { 1, BattleUi::clipAppear, "offers 1" }, // unchanged: nothing
        { 2, BattleUi::clipAppear, "offers 2" }, // still appearing: no rise yet
    };
    for (const Step& step : steps) {
        table.host->offers = step.count;
        table.level->updateOfferBadge();
        EXPECT_EQ(badge->currentAnimationId(), step.clip) << step.count;
        EXPECT_EQ(textOf(badge), step.text) << step.count;
    }
    // The rise is played only once the badge is shown. Ending the appearing clip here is what
    // makes the step from 2 to 3 offers give clipRose, where the step from 1 to 2 kept clipAppear.
    BattleUiTable::finishClip(badge); // shown
    table.host->offers = 3;
    table.level->updateOfferBadge();
    EXPECT_EQ(badge->currentAnimationId(), clipRose);
    table.host->offers = 1;
    table.level->updateOfferBadge();
    // Falling from 3 to 1 starts at once, although the rising clip was never played to its end.
    EXPECT_EQ(badge->currentAnimationId(), clipFell);
    table.host->offers = 0;
    table.level->updateOfferBadge();
    // A count of 0 makes the badge leave and is not treated as one more fall.
    EXPECT_EQ(badge->currentAnimationId(), BattleUi::clipDisappear);
}

// At game start the badge moves from offerBadge() to offerBadgeAfterStart(). From then on a new
// offer no longer makes it appear but starts its disappearing clip, and the next update after that
// clip has ended drops it.
TEST(WaitingRoom, AfterTheStartANewOfferLetsTheWeakBadgeLeave)
{
    BattleUiTable table;
    table.host->offersAllowed = true;
    table.level->setup();
    const Object badge = table.level->offerBadge();
    table.level->onGameStart();
    EXPECT_FALSE(table.level->offerBadge());
    EXPECT_EQ(table.level->offerBadgeAfterStart(), badge);
    EXPECT_EQ(badge->currentAnimationId(), 1758167110u) << "hidden at the start";
    table.host->offers = 1;
    table.level->updateOfferBadge();
    EXPECT_EQ(badge->currentAnimationId(), BattleUi::clipDisappear);
    BattleUiTable::finishClip(badge); // gone
    table.host->offers = 2;
    table.level->updateOfferBadge();
    // The test still holds the badge, so the empty result cannot come from the object having died:
    // the level has let go of its own reference.
    EXPECT_FALSE(table.level->offerBadgeAfterStart());
}

// Runs the same checks for both ways out of the waiting room. They share the leaving buttons and
// the stopped tips, and differ in the other buttons and in the group that opens for the game.
TEST(WaitingRoom, GameStartAndAbortLetTheWaitingElementsGo)
{
    for (const bool abort : { false, true }) {
        BattleUiTable table;
        table.host->privateGame = true;
        table.level->setup();
        const Object start = table.level->startButton();
        const Object leave = table.level->leaveButton();
        // Puts one ordinary button on the table, so that buttons() has something to lose: an abort
        // must clear it, a game start must keep it.
        table.level->showButton(0);
        abort ? table.level->onAbortAccepted() : table.level->onGameStart();
        EXPECT_FALSE(table.level->startButton()) << abort;
        EXPECT_FALSE(table.level->leaveButton()) << abort;
        EXPECT_EQ(start->currentAnimationId(), BattleUi::clipDisappear) << abort;
        EXPECT_EQ(leave->currentAnimationId(), BattleUi::clipDisappear) << abort;
        EXPECT_EQ(table.level->tipState(), 0) << abort;
        EXPECT_EQ(table.level->buttons().empty(), abort) << abort;
        // This group is open after a game start and closed after an abort, the opposite of
        // buttons().empty().
        EXPECT_EQ(table.level->findGroup(997474632)->isOpen(), !abort) << abort;
        if (!abort) {
            EXPECT_FALSE(table.object(1376254340)->isVisible());
            EXPECT_FALSE(table.object(1022284376)->isVisible());
        }
    }
}

// Runs the tip machine in quarter-second frames; clip ends are played where the engine would play them.
struct TipRun {
    // Looks the tip line up at once, so a run is created after the level's setup. It keeps a
    // reference to the table, which has to outlive it.
    explicit TipRun(BattleUiTable& table)
        : table(table)
        , line(table.object(tipLine))
    {
    }
    void frames(int count)
    {
        // Four frames make one second. A quarter is exact in binary floating point, so the added
        // times meet limits such as 2 s without rounding error.
        for (int i = 0; i < count; ++i)
            table.level->update(0.25);
    }
    BattleUiTable& table;
    Object line;
};

// Walks the tip states: 1 waits 2 s (8 frames), 2 lets the tip appear, 3 shows it for 10 s (40
// frames), 4 lets it leave, 5 pauses for half a second, and then 2 follows with the next text.
// States 2 and 4 end at the first frame after their clip has ended, which is why finishClip comes
// before those frames.
TEST(WaitingRoom, TipsCycleWithTheirPausesAndSkipTextsBeginningWithADash)
{
    auto texts = BattleUiTable::defaultTexts();
    // Gives each text its own index, so the text on the line tells which entry was chosen. Entries
    // 1 and 2 get the leading dash.
    for (std::size_t i = 0; i < tipTexts.size(); ++i)
        texts[tipTexts[i]] = (i == 1 || i == 2 ? "-hidden " : "tip ") + std::to_string(i);
    // The changed texts go in through the constructor, so they are in place before setup starts
    // the tips.
    BattleUiTable table(texts);
    table.host->privateGame = true;
    table.level->setup();
    TipRun run(table);
    ASSERT_EQ(table.level->tipState(), 1);
    run.frames(7);
    EXPECT_EQ(table.level->tipState(), 1) << "1.75 s: still waiting";
    run.frames(1);
    ASSERT_EQ(table.level->tipState(), 2);
    EXPECT_EQ(textOf(run.line, tipMesh), "tip 0");
    BattleUiTable::finishClip(run.line); // shown
    run.frames(1);
    EXPECT_EQ(table.level->tipState(), 3);
    run.frames(39);
    EXPECT_EQ(table.level->tipState(), 3) << "9.75 s shown";
    run.frames(1);
    EXPECT_EQ(table.level->tipState(), 4);
    EXPECT_EQ(run.line->currentAnimationId(), BattleUi::clipDisappear);
    BattleUiTable::finishClip(run.line); // gone
    // This frame merely enters the pause. The next one counts 0.25 s, and the one after it reaches
    // 0.5 s and moves on.
    run.frames(1);
    EXPECT_EQ(table.level->tipState(), 5);
    run.frames(1);
    EXPECT_EQ(table.level->tipState(), 5) << "0.25 s of the pause";
    run.frames(1);
    EXPECT_EQ(table.level->tipState(), 2);
    EXPECT_EQ(textOf(run.line, tipMesh), "tip 3") << "texts 1 and 2 are skipped";
    EXPECT_EQ(table.level->tipIndex(), 3);

    // Stopping while a tip shows lets it leave, then hides the line.
    BattleUiTable::finishClip(run.line);
    table.level->stopTips();
    // A visible tip cannot vanish at once: state 6 waits for the leaving clip, and the first frame
    // after its end sets state 0 and hides the line.
    EXPECT_EQ(table.level->tipState(), 6);
    BattleUiTable::finishClip(run.line);
    run.frames(1);
    EXPECT_EQ(table.level->tipState(), 0);
    EXPECT_FALSE(run.line->isVisible());
}

// With all ten texts marked by a dash, the search for the next tip has no candidate. It must give
// up after one round and return to state 0, as it would otherwise never end, and the line stays
// hidden with no text written.
TEST(WaitingRoom, TipsThatAllBeginWithADashEndTheSearchAfterOneRound)
{
    auto texts = BattleUiTable::defaultTexts();
    for (const std::uint32_t id : tipTexts)
        texts[id] = "-not shown";
    BattleUiTable table(texts);
    table.host->privateGame = true;
    table.level->setup();
    TipRun run(table);
    run.frames(8);
    EXPECT_EQ(table.level->tipState(), 0);
    EXPECT_FALSE(run.line->isVisible());
    EXPECT_EQ(textOf(run.line, tipMesh), "");
}

// Setup can run again on a level that is already set up. The first block brings the tips to state
// 2 beforehand, because a restart would show as a return to state 1; the second shows that a
// public game starts no tips and has no leave button.
TEST(WaitingRoom, ASecondSetUpDoesNotRestartRunningTipsAndPublicGamesHaveNone)
{
    {
        BattleUiTable table;
        table.host->privateGame = true;
        table.level->setup();
        TipRun run(table);
        run.frames(8);
        ASSERT_EQ(table.level->tipState(), 2);
        table.level->setup();
        EXPECT_EQ(table.level->tipState(), 2);
        // The creator line holds two texts under separate ids, and both must still be right after
        // the second setup.
        EXPECT_EQ(textOf(table.object(creatorInfo), 966122170), "D-42");
        EXPECT_EQ(textOf(table.object(creatorInfo), 724200304), "creator");
    }
    {
        BattleUiTable table;
        table.level->setup();
        EXPECT_EQ(table.level->tipState(), 0);
        EXPECT_FALSE(table.level->leaveButton());
    }
}

} // namespace

namespace {

// After a reconnection the table asks whether the game was restored, unless it was or the table was
// ready for its final answer.
TEST(WaitingRoom, AReconnectionAsksUnlessTheGameWasRestoredOrTheTableReady)
{
    struct Case {
        bool reconnectGame;
        bool allReady;
        bool dialog;
    };
    const Case cases[] = {
        { false, false, true },
        { true, false, false },
        { false, true, false },
    };
    for (const Case& c : cases) {
        BattleUiTable table;
        table.level->setup();
        if (c.allReady) {
            // All four bits are marked before the reconnection, so the table already counts as
            // ready when it is asked.
            for (const std::uint32_t bit : { 0x1u, 0x2u, 0x4u, 0x8u })
                table.level->markReady(bit);
        }
        table.level->onReconnected(c.reconnectGame);
        // Comparing the whole list also fails if the dialog opens twice or another one opens
        // beside it.
        EXPECT_EQ(table.host->dialogs,
            c.dialog ? std::vector<std::uint32_t> { 887333547 } : std::vector<std::uint32_t> {})
            << c.reconnectGame << c.allReady;
    }
}

} // namespace
