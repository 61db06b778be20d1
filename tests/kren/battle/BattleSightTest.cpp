// The battle sight over the real client: a recorded game fed command by command (the battle flags,
// the music, the table moves, the prompts' buttons and countdowns and the answers sent), then the
// cases the prompts, the inactivity watch, the abort result and the seat set-up branch on.

#include "BattleUiFixture.h"
#include "SightFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/event/InputEvent.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/CountDown.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Result.h"
#include "kren/battle/RichiManager.h"
#include "kren/battle/Score.h"
#include "kren/client/session/Client.h"
#include "kren/resource/DialogTypes.h"
#include "kren/server/Config.h"
#include "tov/mj/Tile.h"

#include <gtest/gtest.h>

namespace {

using kren::battle::BattleSight;
using kren::battle::BattleUi;
using krentest::Script;
using krentest::SightTable;
using Strings = std::vector<std::string>;
using Ids = std::vector<std::uint32_t>;

// Short names for the flags. Most checks below compare the whole flag word with an OR of these, so
// a flag left on by mistake fails the test just as a missing one does. Where only one or two bits
// matter, the word is masked first.
constexpr std::uint32_t started = BattleSight::gameStartedFlag;
constexpr std::uint32_t between = BattleSight::betweenHandsFlag;
constexpr std::uint32_t lowered = BattleSight::musicLoweredFlag;
constexpr std::uint32_t firstHand = BattleSight::firstHandFlag;
constexpr std::uint32_t inHand = BattleSight::handInProgressFlag;
constexpr std::uint32_t idleWatch = BattleSight::idleWatchFlag;

// Sets the type and the buttons alone; the event's other fields keep their defaults, so a check
// built on this cannot depend on a cursor position.
std::shared_ptr<zek::event::InputEvent> mouse(std::int32_t type, std::uint32_t buttons)
{
    auto event = std::make_shared<zek::event::InputEvent>();
    event->type = type;
    event->buttons = buttons;
    return event;
}

// The four numbers go in the order fade-out of the previous track, delay, volume, fade-in. So 0.5,
// 1.0, 1.0, 0.2 reads as: fade the old track over half a second, wait one second, then play at
// full volume with a short fade-in. The path is added to the float checks to tell which request
// failed.
void expectMusic(const krentest::RecordingBattleSight::Music& music, const char* path, float fadeOut,
    float delay, float volume, float fadeIn)
{
    EXPECT_EQ(music.path, path);
    EXPECT_FLOAT_EQ(music.request.fadeOutPrevious, fadeOut) << path;
    EXPECT_FLOAT_EQ(music.request.delay, delay) << path;
    EXPECT_FLOAT_EQ(music.request.volume, volume) << path;
    EXPECT_FLOAT_EQ(music.request.fadeIn, fadeIn) << path;
}

// One table carries its state through the whole script, so the blocks depend on each other and
// cannot be reordered. The take calls and sent() hand over what has gathered and empty it; a block
// that wants to judge one command drains them just before feeding it.
TEST(BattleSightGame, ARecordedGameDrivesTheTablePromptsAndAnswers)
{
    SightTable table;
    Script script("full_game.txt");
    table.setUp(script);
    auto& sight = *table.sight;

    // The set-up: the battle jump for the area, the rule waits, the battle music, the flags' start.
    ASSERT_FALSE(table.context->sightsAsked.empty());
    // Only the last request is looked at: its first half is the kind of sight, its second the
    // area, which the sight must then report as its own.
    EXPECT_EQ(table.context->sightsAsked.back().first, kren::framework::Context::SightKind::battle);
    EXPECT_EQ(table.context->sightsAsked.back().second, 5);
    EXPECT_EQ(sight.areaIndex(), 5);
    ASSERT_TRUE(table.client->getConfig());
    EXPECT_EQ(table.client->getConfig()->discardWait, 8);
    auto music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    expectMusic(music[0], BattleSight::battleMusic, 0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(sight.battleFlags(), between);
    ASSERT_TRUE(sight.battleUi());
    // The capture's libraries are readied while the table loads, before any seat asks for a camera.
    EXPECT_EQ(sight.capturesPrepared, 1);
    // Prepared but not yet made: the two counters together pin the order. After the seats arrive,
    // made goes to 1 while prepared stays at 1, so attaching the camera does not ready the
    // libraries a second time.
    EXPECT_EQ(sight.capturesMade, 0);

    // The seats: the local one starts the camera; a pro joining later than a second after it flashes
    // and sounds, a user joining at once only moves the attach time, a member nothing.
    table.feedThrough(script, 2);
    EXPECT_EQ(sight.capturesMade, 1);
    EXPECT_EQ(sight.capturesPrepared, 1);
    EXPECT_NE(sight.localAttachTime(), 0);
    // 1.5 seconds since the local seat attached, past the one-second limit, so the next join is
    // loud.
    table.advance(1.5);
    table.feedThrough(script, 3);
    // The whole list is compared, so a second sound from the same join would fail here too.
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::proJoinSound });
    EXPECT_GT(sight.getBattleScene()->flashAlpha(), 0.0f);
    table.advance(0.5);
    table.feedThrough(script, 5);
    EXPECT_EQ(sight.takeEffects(), Ids {});
    // The time now stands at the clock's present reading, two seconds (1.5 + 0.5) after the local
    // seat's own join, which shows that later joins move it.
    EXPECT_EQ(sight.localAttachTime(), table.context->clock.now->load());
    for (int seat = 0; seat < 4; ++seat) {
        ASSERT_TRUE(table.seat(seat)) << seat;
        EXPECT_TRUE(table.seat(seat)->score()) << seat;
    }
    EXPECT_EQ(sight.seatLayer()->childCount(), 4u);

    // "ready?" before the game: the UI's first readiness bit, nothing sent.
    table.feedThrough(script, 6);
    // Masked to the lowest bit, so the other readiness bits may be in either state.
    EXPECT_EQ(table.ui().readiness() & 0x1u, 0x1u);
    EXPECT_EQ(table.sent(), Strings {});

    table.feedThrough(script, 7);
    // The game's start adds its flag but leaves the between-hands flag on; only the hand's start
    // on the next line takes that one off.
    EXPECT_EQ(sight.battleFlags(), started | between);

    table.feedThrough(script, 8);
    EXPECT_EQ(sight.battleFlags(), started | firstHand | inHand);
    music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    // The same track as at set-up, asked for again, now with a fade-in of 0.2 instead of 0.
    expectMusic(music[0], BattleSight::battleMusic, 0.5f, 0.0f, 1.0f, 0.2f);

    // The dora line shows its second argument on the wall.
    table.feedThrough(script, 17);
    const auto& tiles = sight.getBattleScene()->tiles();
    // Read before the dora line is fed, so the check looks at the place the pointer named
    // beforehand, wherever it stands afterwards.
    const std::int32_t doraAt = tiles->doraPointer();
    table.feedThrough(script, 18);
    ASSERT_TRUE(tiles->wallTile(doraAt));
    EXPECT_EQ(tiles->wallTile(doraAt)->tile(), tov::mj::parseTile("1z"));

    // A discard prompt without options: no button, no sound, the discard wait; its time-out discards
    // the drawn tile and arms the inactivity watch.
    table.feedThrough(script, 19);
    // Drops the sounds of the commands up to 19, so that the empty list below speaks for the
    // prompt alone.
    sight.takeEffects();
    table.feedThrough(script, 20);
    EXPECT_EQ(table.buttonIds(), Ids {});
    EXPECT_EQ(sight.takeEffects(), Ids {});
    ASSERT_TRUE(table.ui().countDown());
    // The same 8 as the discardWait checked at set-up. The three prompt waits in this recording
    // differ (8 for a discard, 4 and 6 for calls), so a prompt that picked the wrong wait would
    // show.
    EXPECT_DOUBLE_EQ(table.ui().countDown()->remaining(), 8.0);
    // A step of 8.1 oversteps the 8.0 left, so the time-out fires within this one call.
    table.ui().countDown()->advance(8.1);
    EXPECT_EQ(table.sent(), Strings { "sutehai 9p tsumogiri" });
    EXPECT_EQ(sight.battleFlags() & idleWatch, idleWatch);
    // Any input disarms it again.
    table.advance(25.0);
    // A bare move with no button pressed is enough. No frame is run after the 25 seconds, so it is
    // the event itself that clears the watch and sets the input time.
    sight.onEvent(mouse(zek::event::InputEvent::Move, 0));
    EXPECT_EQ(sight.battleFlags() & idleWatch, 0u);
    EXPECT_EQ(sight.lastInputTime(), table.context->clock.now->load());

    // A call prompt from the right neighbour: cancel and pon, the other seats' wait at the button row,
    // the tip; a right-click passes at once and is not the player's input.
    table.feedThrough(script, 23);
    sight.takeEffects();
    table.feedThrough(script, 24);
    // Button 0 is the cancel and 34 the pon. The extra parentheses are needed: without them the
    // macro would split its arguments at the comma inside the braces. One-element lists do
    // without.
    EXPECT_EQ(table.buttonIds(), (Ids { 0, 34 }));
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::promptSound });
    ASSERT_TRUE(table.ui().countDown());
    EXPECT_DOUBLE_EQ(table.ui().countDown()->remaining(), 4.0);
    EXPECT_EQ(table.ui().countDownAnchor(), BattleUi::buttonRowAnchor);
    // The countdown still has its 4 seconds here, so the "no" below can only come from the click.
    sight.onEvent(mouse(zek::event::InputEvent::Down, zek::event::InputEvent::Right));
    EXPECT_EQ(table.sent(), Strings { "no" });
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::passSound });

    // From the left neighbour: the left neighbour's wait; the time-out passes.
    table.feedThrough(script, 29);
    EXPECT_EQ(table.buttonIds(), (Ids { 0, 33 }));
    ASSERT_TRUE(table.ui().countDown());
    EXPECT_DOUBLE_EQ(table.ui().countDown()->remaining(), 6.0);
    // The time-out gives the same answer as the right-click did on the earlier prompt.
    table.ui().countDown()->advance(6.1);
    EXPECT_EQ(table.sent(), Strings { "no" });

    // A win on the own draw is offered: the button and the prompt sound; the next command clears it.
    table.feedThrough(script, 30);
    sight.takeEffects();
    table.feedThrough(script, 31);
    // Unlike the call prompts, this offer has no cancel button 0 in its row.
    EXPECT_EQ(table.buttonIds(), Ids { 18 });
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::promptSound });

    // The own declaration plays locally and is sent to the others.
    table.feedThrough(script, 32);
    EXPECT_EQ(table.buttonIds(), Ids {});
    EXPECT_EQ(table.ui().countDown(), nullptr);
    // Kept in a variable because sent() empties its list; a second call would find nothing to
    // check. Only parts of the line are searched for, so the rest of the voice message may change
    // freely.
    const Strings voice = table.sent();
    ASSERT_EQ(voice.size(), 1u);
    EXPECT_NE(voice[0].find("voice"), std::string::npos);
    EXPECT_NE(voice[0].find("type=7"), std::string::npos);

    // The win ends the hand: the scores hold, the music goes down to half once.
    table.feedThrough(script, 33);
    // The hand-in-progress flag goes, between-hands comes back, and the lowered flag records that
    // the music has been turned down.
    EXPECT_EQ(sight.battleFlags(), started | firstHand | between | lowered);
    music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    // Turning the music down is an ordinary request for the same track at volume 0.5, not a
    // separate kind of call.
    expectMusic(music[0], BattleSight::battleMusic, 0.5f, 0.0f, 0.5f, 0.2f);
    ASSERT_TRUE(table.ui().result());
    EXPECT_EQ(table.ui().result()->kind(), kren::battle::Result::kindWin);

    // "ready?" during the game opens the confirmation panel.
    table.feedThrough(script, 39);
    EXPECT_NE(table.ui().flags() & BattleUi::confirmOpenFlag, 0u);

    // The last hand: its own track, a second later.
    table.feedThrough(script, 40);
    // The new hand drops the between-hands and lowered flags together, so the music can be lowered
    // again at this hand's end. The first-hand flag is still on in this later hand: it does not
    // mean that the first hand is being played.
    EXPECT_EQ(sight.battleFlags(), started | firstHand | inHand);
    music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    expectMusic(music[0], BattleSight::allLastMusic, 0.5f, 1.0f, 1.0f, 0.2f);

    // A riichi chance: the riichi button.
    table.feedThrough(script, 49);
    sight.takeEffects();
    table.feedThrough(script, 50);
    EXPECT_EQ(table.buttonIds(), Ids { 28 });
    table.feedThrough(script, 51);
    table.sent();

    // The riichi stick, its sound and its music.
    const auto& sticks = sight.getBattleScene()->richiSticks();
    // An empty row as the baseline. The reference is used again after the hand's end, so the same
    // object serves the hand throughout.
    EXPECT_EQ(sticks->childCount(), 0u);
    table.feedThrough(script, 53);
    EXPECT_EQ(sticks->childCount(), 1u);
    const Ids effects = sight.takeEffects();
    EXPECT_NE(std::find(effects.begin(), effects.end(), BattleSight::richiSound), effects.end());
    music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    expectMusic(music[0], BattleSight::richiMusic, 0.5f, 0.5f, 1.0f, 0.0f);

    // In riichi a bare discard prompt discards the drawn tile at once, and the idle countdown never shows
    // however long the player waits.
    table.feedThrough(script, 61);
    table.sent();
    table.feedThrough(script, 62);
    EXPECT_EQ(table.sent(), Strings { "sutehai 6s tsumogiri" });
    EXPECT_EQ(table.ui().countDown(), nullptr);
    // Set by hand, so the check does not rest on some earlier time-out having armed the watch.
    sight.setBattleFlag(idleWatch);
    // 40 seconds lie beyond both limits, the notice at 20 and the leaving at 30.
    table.advance(40.0);
    table.frame();
    EXPECT_EQ(table.client->hasFlag(kren::client::Client::kBattleEndedInactive), false);
    // The frame itself has moved the input time up to the clock, so in riichi the idle span starts
    // over instead of growing.
    EXPECT_EQ(sight.lastInputTime(), table.context->clock.now->load());
    sight.clearBattleFlag(idleWatch);

    // The draw; the tenpai prompt opens its buttons and wait and lowers the music; the declarations
    // after it do not lower it again.
    table.feedThrough(script, 64);
    // The lowered flag is not on yet: the draw leaves the music alone, and the tenpai prompt that
    // follows turns it down.
    EXPECT_EQ(sight.battleFlags(), started | firstHand | between);
    table.feedThrough(script, 65);
    EXPECT_EQ(table.buttonIds(), (Ids { 37, 38 }));
    ASSERT_TRUE(table.ui().countDown());
    EXPECT_DOUBLE_EQ(table.ui().countDown()->remaining(), 7.0);
    EXPECT_EQ(sight.takeMusic().size(), 1u);
    table.feedThrough(script, 67);
    EXPECT_EQ(sight.takeMusic().size(), 0u);

    // The hand's end takes the sticks away; the game's end shows the standings and holds the scores.
    table.feedThrough(script, 70);
    EXPECT_EQ(sticks->childCount(), 0u);
    table.feedThrough(script, 71);
    EXPECT_TRUE(script.done());
    // Only these two bits are judged: started must be off and between-hands on.
    EXPECT_EQ(sight.battleFlags() & (started | between), between);
    ASSERT_TRUE(table.ui().result());
    EXPECT_EQ(table.ui().result()->kind(), kren::battle::Result::kindGameEnd);
}

} // namespace

namespace {

// The recorded game up to a line, with the sends, effects and music so far dropped.
struct Dealt {
    // The default of 19 stops just ahead of the first discard prompt, with a hand in progress and
    // nothing asked. The layout is written before the set-up runs, so it is in place for
    // everything built there. The final drains let a test compare exact lists without counting
    // what the recording caused.
    explicit Dealt(int through = 19, std::int32_t layout = 0)
    {
        table.context->getOption().battleLayout = layout;
        table.setUp(script);
        table.feedThrough(script, through);
        table.sent();
        table.sight->takeEffects();
        table.sight->takeMusic();
    }
    krentest::RecordingBattleSight& sight() { return *table.sight; }
    // Sets the on bit directly, without a click. By the cases below, index 0 is the automatic win,
    // 1 the no-call toggle and 2 the automatic discard.
    void toggle(std::size_t index) { table.ui().toggleAt(index)->stateFlags |= BattleUi::Toggle::onBit; }

    SightTable table;
    Script script { "full_game.txt" };
};

// The number in front of a command decides whether it is presented. With a higher number these
// three would put down a stick, open a prompt and start a hand's music; with 0 none of that may
// happen, though the game state follows.
TEST(BattleSightCommands, ACommandNumberedZeroChangesTheGameOnly)
{
    Dealt t;
    t.table.push("0 richi A0 -1000");
    t.table.push("0 sutehai? tsumo");
    t.table.push("0 kyokustart 1 B0 0 0 1z 4z 1z 2z 3z");
    EXPECT_EQ(t.sight().takeEffects(), Ids {});
    EXPECT_EQ(t.sight().takeMusic().size(), 0u);
    EXPECT_EQ(t.sight().getBattleScene()->richiSticks()->childCount(), 0u);
    EXPECT_EQ(t.table.buttonIds(), Ids {});
    EXPECT_EQ(t.table.ui().countDown(), nullptr);
    EXPECT_EQ(t.table.sent(), Strings {});
    // The game state did move: the new dealer.
    EXPECT_EQ(t.table.client->dealer(), 1);
}

TEST(BattleSightCommands, TheAbortResultFailsWhereverFailedStandsAndAbortsOtherwise)
{
    // In the second case "failed" stands behind another argument, so a look at the first argument
    // alone would take it for a success.
    struct Case {
        const char* line;
        bool aborted;
    };
    for (const Case& c : { Case { "0 _ex_ abortgameresult failed", false },
             Case { "0 _ex_ abortgameresult other failed", false }, Case { "0 _ex_ abortgameresult", true },
             Case { "0 _ex_ abortgameresult other", true } }) {
        // Asked for in the waiting room, before the game starts.
        Dealt t(5);
        ASSERT_TRUE(t.table.ui().startButton());
        // Puts the button out of sight first. Otherwise the shown clip checked below could be left
        // from before the result came.
        t.table.ui().startButton()->playAnimation(BattleUi::clipGone);
        t.table.push(c.line);
        EXPECT_EQ((t.sight().battleFlags() & BattleSight::abortedFlag) != 0, c.aborted) << c.line;
        EXPECT_EQ(t.sight().isDialogOpen(kren::resource::dialog::gameAborted), c.aborted) << c.line;
        EXPECT_EQ(t.sight().isDialogOpen(kren::resource::dialog::abortFailed), !c.aborted) << c.line;
        // A failed abort shows the start button again.
        if (!c.aborted) {
            ASSERT_TRUE(t.table.ui().startButton());
            EXPECT_EQ(t.table.ui().startButton()->currentAnimationId(), BattleUi::clipShown) << c.line;
        }
    }
}

TEST(BattleSightCommands, OnlyTheOwnDeclarationPlaysAndSendsItsVoice)
{
    Dealt t;
    // B0 is another seat and A0 the local one. The numbers are above zero on purpose, since a
    // command numbered 0 is not presented and would send nothing from either seat.
    t.table.push("100 say B0 pon");
    EXPECT_EQ(t.table.sent(), Strings {});
    t.table.push("101 say A0 pon");
    const Strings sent = t.table.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("type=3"), std::string::npos) << sent[0];
}

TEST(BattleSightPrompts, SettingsAndTogglesAnswerAtOnce)
{
    struct Case {
        const char* name;
        int through;
        std::size_t toggle; // 3: none
        const char* prompt;
        Strings sent;
        Ids buttons;
    };
    // Each starting line gives the prompt its setting: 19 is a plain turn holding a drawn 9p, 28
    // and 30 stand just ahead of a call prompt and a win offer, 61 is within riichi. The buttons
    // follow from the offers: 36 for ron, 35 for a quad, 34 for pon, 33 for chi, 0 for cancel, 18
    // for a win on the draw. The sixth case keeps chi (33) in the row although the no-call toggle
    // is on, because ron is offered too.
    const Case cases[] = {
        { "auto win takes the draw", 30, 0, "200 sutehai? tsumo", { "tsumo" }, {} },
        { "auto win takes a ron", 28, 0, "200 naki? 3p ron chi no", { "ron" }, {} },
        { "auto discard", 19, 2, "200 sutehai?", { "sutehai 9p tsumogiri" }, {} },
        { "auto discard leaves a win offered", 30, 2, "200 sutehai? tsumo", {}, { 18 } },
        { "riichi with a closed quad offered", 61, 3, "200 sutehai? ankan", {}, { 35 } },
        { "ron shows whatever the no-call toggle", 28, 1, "200 naki? 3p ron chi no", {}, { 0, 36, 33 } },
        { "no toggle: every offered call", 28, 3, "200 naki? 3p ron kan pon chi no", {},
            { 0, 36, 35, 34, 33 } },
    };
    for (const Case& c : cases) {
        Dealt t(c.through);
        if (c.toggle < 3) {
            t.toggle(c.toggle);
        }
        t.table.push(c.prompt);
        EXPECT_EQ(t.table.sent(), c.sent) << c.name;
        EXPECT_EQ(t.table.buttonIds(), c.buttons) << c.name;
        // Buttons, countdown and prompt sound come together or not at all: a prompt answered at
        // once must leave none of them behind.
        EXPECT_EQ(t.table.ui().countDown() != nullptr, !c.buttons.empty()) << c.name;
        EXPECT_EQ(t.sight().takeEffects(), c.buttons.empty() ? Ids {} : Ids { BattleSight::promptSound })
            << c.name;
    }
}

TEST(BattleSightPrompts, WithTheNoCallTogglePassingWaitsForThePassDelay)
{
    Dealt t(28);
    t.toggle(1);
    t.table.push("200 naki? 3p chi no");
    EXPECT_EQ(t.table.sent(), Strings {});
    // 0.19 is still too early and 0.19 + 0.02 = 0.21 is enough, so the delay must lie between the
    // two. No button shows in the meantime or afterwards.
    t.sight().timers().tick({ 0.19, 1.0 });
    EXPECT_EQ(t.table.sent(), Strings {});
    t.sight().timers().tick({ 0.02, 1.0 });
    EXPECT_EQ(t.table.sent(), Strings { "no" });
    EXPECT_EQ(t.table.buttonIds(), Ids {});
}

TEST(BattleSightPrompts, TheTenpaiSettingAnswersOrShowsAndAlwaysLowersTheMusic)
{
    struct Case {
        std::int32_t setting;
        Strings sent;
        Ids buttons;
    };
    // Setting 1 declares tenpai, 2 declares noten and 0 asks the player. With 3 nothing is sent
    // and no button is shown, yet the music goes down as in the others.
    for (const Case& c : { Case { 1, { "tenpai" }, {} }, Case { 2, { "noten" }, {} },
             Case { 0, {}, { 37, 38 } }, Case { 3, {}, {} } }) {
        Dealt t(64);
        t.table.context->getOption().battleTenpai = c.setting;
        t.table.push("200 tenpai? tenpai noten");
        EXPECT_EQ(t.table.sent(), c.sent) << c.setting;
        EXPECT_EQ(t.table.buttonIds(), c.buttons) << c.setting;
        const auto music = t.sight().takeMusic();
        ASSERT_EQ(music.size(), 1u) << c.setting;
        EXPECT_FLOAT_EQ(music[0].request.volume, 0.5f) << c.setting;
        // Only setting 0 gets here. The prompt's 7 seconds run out at 7.1, and the time-out then
        // declares tenpai.
        if (!c.buttons.empty()) {
            ASSERT_TRUE(t.table.ui().countDown());
            t.table.ui().countDown()->advance(7.1);
            EXPECT_EQ(t.table.sent(), Strings { "tenpai" });
        }
    }
}

TEST(BattleSightPrompts, AfterTheStartPanelTheReadyPromptAsksWhenTheGameMayBeLeft)
{
    for (const bool abortable : { false, true }) {
        Dealt t(5);
        if (abortable) {
            t.table.client->setFlags(kren::client::Client::kAbortAllowed);
        }
        // The flag stands for a start asked for on the panel. It serves one prompt: "ready?"
        // clears it whether it answers at once or opens the dialog.
        t.sight().setBattleFlag(BattleSight::startRequestedFlag);
        t.table.push("6 ready?");
        EXPECT_EQ(t.sight().battleFlags() & BattleSight::startRequestedFlag, 0u);
        if (!abortable) {
            EXPECT_EQ(t.table.sent(), Strings { "yes" });
            EXPECT_FALSE(t.sight().isDialogOpen(kren::resource::dialog::ready));
            continue;
        }
        EXPECT_EQ(t.table.sent(), Strings {});
        EXPECT_TRUE(t.sight().isDialogOpen(kren::resource::dialog::ready));
        ASSERT_TRUE(t.table.ui().countDown());
        EXPECT_EQ(t.table.ui().countDownAnchor(), BattleSight::readyDialogAnchor);
        EXPECT_DOUBLE_EQ(t.table.ui().countDown()->remaining(), 9.0);
        // 9.1 oversteps the 9 seconds. Running out counts as agreement: the dialog closes and
        // "yes" is sent, the same answer as when the game may not be left.
        t.table.ui().countDown()->advance(9.1);
        EXPECT_FALSE(t.sight().isDialogOpen(kren::resource::dialog::ready));
        EXPECT_EQ(t.table.sent(), Strings { "yes" });
    }
}

TEST(BattleSightInactivity, AfterADiscardTimeOutTheCountdownShowsAtTwentyAndThePlayerLeavesAtThirty)
{
    Dealt t(20);
    t.table.ui().countDown()->advance(8.1);
    t.table.sent();
    const auto notice = t.table.ui().findObject(356804190);
    ASSERT_TRUE(notice);
    // The clock is stepped to both sides of each limit: 19.9 shows nothing, 20.0 shows the notice
    // with 30 - 20 = 10 seconds left, 29.9 still keeps the player in and 30.0 ends the battle. A
    // frame is run after each step, as the watch is judged there.
    t.table.advance(19.9);
    t.table.frame();
    EXPECT_NE(notice->currentAnimationId(), BattleUi::clipAppear);
    t.table.advance(0.1);
    t.table.frame();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(krentest::textOf(notice), "idle 10");
    t.table.advance(9.9);
    t.table.frame();
    EXPECT_FALSE(t.table.client->hasFlag(kren::client::Client::kBattleEndedInactive));
    t.table.advance(0.1);
    t.table.frame();
    EXPECT_TRUE(t.table.client->hasFlag(kren::client::Client::kBattleEndedInactive));
    EXPECT_EQ(t.table.buttonIds(), Ids {});
}

TEST(BattleSightInactivity, InputBeforeTheLimitHidesTheCountdownAndDisarmsTheWatch)
{
    Dealt t(20);
    t.table.ui().countDown()->advance(8.1);
    const auto notice = t.table.ui().findObject(356804190);
    t.table.advance(25.0);
    t.table.frame();
    // 30 - 25 = 5 seconds left.
    EXPECT_EQ(krentest::textOf(notice), "idle 5");
    t.sight().onEvent(mouse(zek::event::InputEvent::Down, zek::event::InputEvent::Left));
    t.table.frame();
    EXPECT_EQ(notice->currentAnimationId(), BattleUi::clipDisappear);
    // 60 seconds is twice the limit, so a click that merely restarted the count would still end
    // the battle here. Passing shows that the watch is off.
    t.table.advance(60.0);
    t.table.frame();
    EXPECT_FALSE(t.table.client->hasFlag(kren::client::Client::kBattleEndedInactive));
}

TEST(BattleSightEvents, ARightClickPassesOnlyDuringACallPrompt)
{
    Dealt t(28);
    t.sight().onEvent(mouse(zek::event::InputEvent::Down, zek::event::InputEvent::Right));
    EXPECT_EQ(t.table.sent(), Strings {});
    EXPECT_EQ(t.sight().takeEffects(), Ids {});
    t.table.push("29 naki? 3p chi no");
    t.sight().takeEffects();
    t.sight().onEvent(mouse(zek::event::InputEvent::Down, zek::event::InputEvent::Right));
    EXPECT_EQ(t.table.sent(), Strings { "no" });
    EXPECT_EQ(t.sight().takeEffects(), Ids { BattleSight::passSound });
}

TEST(BattleSightSeats, TheWideLayoutBindsTheLocalPortraitAndSwapsItsFrames)
{
    // Layout 0 is the control: the portrait belongs to seat 0's views in both layouts, but in
    // layout 2 it and the hidden object are suppressed while the shown object is not. The shown
    // object's state in layout 0 is left unchecked.
    for (const std::int32_t layout : { 0, 2 }) {
        Dealt t(5, layout);
        const auto portrait = t.table.ui().findObject(BattleSight::localPortraitObject);
        const auto hidden = t.table.ui().findObject(BattleSight::wideHiddenObject);
        const auto shown = t.table.ui().findObject(BattleSight::wideShownObject);
        ASSERT_TRUE(portrait && hidden && shown);
        const auto views = t.table.seat(0)->portraitViews();
        EXPECT_NE(std::find(views.begin(), views.end(), portrait), views.end()) << layout;
        EXPECT_EQ(krentest::suppressed(portrait), layout == 2);
        EXPECT_EQ(krentest::suppressed(hidden), layout == 2);
        if (layout == 2) {
            EXPECT_FALSE(krentest::suppressed(shown));
        }
    }
}

TEST(BattleSightSeats, EachSeatDrivesItsOwnPlatesDisconnectedMark)
{
    constexpr std::uint32_t plateOfSeat1 = 127515695;
    constexpr std::uint32_t disconnectMark = 85938442;
    // A mark counts as showing only if it is not suppressed and its clip is the appearing or the
    // shown one. One that is playing its way out therefore already counts as gone.
    const auto showing = [](const krentest::Object& mark) {
        const std::uint32_t clip = mark->currentAnimationId();
        return !krentest::suppressed(mark) && (clip == BattleUi::clipAppear || clip == BattleUi::clipShown);
    };
    // Before the game a disconnection shows no mark; during it the mark appears and leaves again.
    for (const bool started : { false, true }) {
        Dealt t(started ? 12 : 5);
        const auto plate = t.table.ui().findNode(0, plateOfSeat1);
        ASSERT_TRUE(plate);
        const auto mark = plate->findObject(disconnectMark);
        ASSERT_TRUE(mark);
        EXPECT_FALSE(showing(mark));
        // These "_ex_" lines take effect although they are numbered 0, unlike the game commands in
        // the test of that number above.
        t.table.push("0 _ex_ disconnect B0");
        EXPECT_EQ(showing(mark), started);
        t.table.push("0 _ex_ reconnect B0");
        EXPECT_FALSE(showing(mark));
    }
}

TEST(BattleSightSeats, TheLocalSeatAgainReplacesTheCamera)
{
    Dealt t(5);
    // The count is taken as a baseline, not assumed to be 1. Seating the local player again makes
    // a second capture, and an unchanged count proves that the first was let go. Another seat
    // added again makes none.
    const int before = kren::capture::Capture::instanceCount();
    t.sight().addPlayer(t.table.seat(0));
    EXPECT_EQ(t.table.sight->capturesMade, 2);
    EXPECT_EQ(kren::capture::Capture::instanceCount(), before);
    t.sight().addPlayer(t.table.seat(1));
    EXPECT_EQ(t.table.sight->capturesMade, 2);
}

TEST(BattleSightSeats, TheOrdinaryTableIsEveryAreaButTwentyThreeToTwentySix)
{
    const auto context = krentest::makeContext();
    // Areas 0 to 29 take in both edges: 22 and 27 are ordinary, 23 and 26 are not. The sight needs
    // no set-up or table for this question.
    for (std::int32_t area = 0; area < 30; ++area) {
        BattleSight sight(context, area);
        EXPECT_EQ(sight.isOrdinaryMode(), area < 23 || area > 26) << area;
    }
}

TEST(BattleSightSeats, TheFinalStandingsHaveEveryPlateRunToTheSecondPointValue)
{
    Dealt t(70);
    // The hand result's title has entered: the plates take the points.
    t.sight().clearBetweenHands();
    const auto score = t.table.seat(2)->score();
    ASSERT_TRUE(score);
    for (int seat = 0; seat < 4; ++seat) {
        t.table.seat(seat)->score()->update();
    }
    EXPECT_EQ(score->flags() & kren::battle::Score::activeFlag, kren::battle::Score::activeFlag);
    EXPECT_EQ(score->shownPoints(), t.table.seat(2)->points());
    t.table.feedThrough(t.script, 71);
    ASSERT_TRUE(t.table.ui().result());
    EXPECT_TRUE(t.sight().holdsScores());
    // The scores are held at this point, yet the plate must still run to its final value; 40
    // updates give it time to arrive.
    for (int frame = 0; frame < 40; ++frame) {
        score->update();
    }
    EXPECT_EQ(score->shownPoints(), tov::Bignum(1000));
    // The difference is the final 1000 less 45000, that is -44000.
    EXPECT_EQ(score->shownDiff(), tov::Bignum(1000 - 45000));
}

TEST(BattleSightConnection, ALostConnectionMarksTheSeatsOnlyUnderTheFinalStandings)
{
    for (const bool standings : { false, true }) {
        Dealt t(standings ? 71 : 30);
        t.sight().onConnectionLost();
        // The loss itself marks nobody; the marks come with the next tick, and only if the
        // standings are up.
        EXPECT_EQ(t.table.seat(0)->playerFlags() & kren::battle::Player::disconnectedFlag, 0u);
        t.table.tick();
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(
                (t.table.seat(seat)->playerFlags() & kren::battle::Player::disconnectedFlag) != 0, standings)
                << seat;
        }
    }
}

} // namespace

namespace {

TEST(BattleSightHooks, RequestsAndErrorsActOnlyUnderAResultPanel)
{
    for (const bool result : { false, true }) {
        Dealt t(result ? 33 : 30);
        ASSERT_EQ(t.table.ui().result() != nullptr, result);
        const auto asked = t.table.context->sightsAsked.size();
        t.sight().onGameRequested();
        // Under a result the request locks input once; without one it must leave the count at
        // zero.
        EXPECT_EQ(t.sight().inputLockCount(), result ? 1 : 0);
        t.sight().onErrorDialogClosed();
        const auto& sights = t.table.context->sightsAsked;
        // Compared with the count taken beforehand, because the set-up has already asked for the
        // battle sight. Closing the error dialog under a result adds one request, for home.
        ASSERT_EQ(sights.size(), asked + (result ? 1 : 0));
        if (result) {
            EXPECT_EQ(sights.back().first, kren::framework::Context::SightKind::home);
        }
    }
}

} // namespace
