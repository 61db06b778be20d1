// The battle sight over the real client: a recorded game fed command by command (the battle flags,
// the music, the table moves, the prompts' buttons and countdowns and the answers sent), then the
// cases the prompts, the inactivity watch, the abort result and the seat set-up branch on.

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
#include "kren/client/Client.h"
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

constexpr std::uint32_t started = BattleSight::gameStartedFlag;
constexpr std::uint32_t between = BattleSight::betweenHandsFlag;
constexpr std::uint32_t lowered = BattleSight::musicLoweredFlag;
constexpr std::uint32_t firstHand = BattleSight::firstHandFlag;
constexpr std::uint32_t inHand = BattleSight::handInProgressFlag;
constexpr std::uint32_t idleWatch = BattleSight::idleWatchFlag;

std::shared_ptr<zek::event::InputEvent> mouse(std::int32_t type, std::uint32_t buttons)
{
    auto event = std::make_shared<zek::event::InputEvent>();
    event->type = type;
    event->buttons = buttons;
    return event;
}

void expectMusic(const krentest::RecordingBattleSight::Music& music, const char* path, float fadeOut,
    float delay, float volume, float fadeIn)
{
    EXPECT_EQ(music.path, path);
    EXPECT_FLOAT_EQ(music.request.fadeOutPrevious, fadeOut) << path;
    EXPECT_FLOAT_EQ(music.request.delay, delay) << path;
    EXPECT_FLOAT_EQ(music.request.volume, volume) << path;
    EXPECT_FLOAT_EQ(music.request.fadeIn, fadeIn) << path;
}

TEST(BattleSightGame, ARecordedGameDrivesTheTablePromptsAndAnswers)
{
    SightTable table;
    Script script("full_game.txt");
    table.setUp(script);
    auto& sight = *table.sight;

    // The set-up: the battle jump for the area, the rule waits, the battle music, the flags' start.
    ASSERT_EQ(table.context->sightsAsked.size(), 1u);
    EXPECT_EQ(table.context->sightsAsked[0].second, 5);
    EXPECT_EQ(sight.areaIndex(), 5);
    ASSERT_TRUE(table.client->getConfig());
    EXPECT_EQ(table.client->getConfig()->discardWait, 8);
    auto music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    expectMusic(music[0], BattleSight::battleMusic, 0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(sight.battleFlags(), between);
    ASSERT_TRUE(sight.battleUi());

    // The seats: the local one starts the camera; a pro joining later than a second after it flashes
    // and sounds, a user joining at once only moves the attach time, a member nothing.
    table.feedThrough(script, 2);
    EXPECT_EQ(sight.capturesMade, 1);
    EXPECT_NE(sight.localAttachTime(), 0);
    table.advance(1.5);
    table.feedThrough(script, 3);
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::proJoinSound });
    EXPECT_GT(sight.getBattleScene()->flashAlpha(), 0.0f);
    table.advance(0.5);
    table.feedThrough(script, 5);
    EXPECT_EQ(sight.takeEffects(), Ids {});
    EXPECT_EQ(sight.localAttachTime(), table.context->clock.now->load());
    for (int seat = 0; seat < 4; ++seat) {
        ASSERT_TRUE(table.seat(seat)) << seat;
        EXPECT_TRUE(table.seat(seat)->score()) << seat;
    }
    EXPECT_EQ(sight.seatLayer()->childCount(), 4u);

    // "ready?" before the game: the UI's first readiness bit, nothing sent.
    table.feedThrough(script, 6);
    EXPECT_EQ(table.ui().readiness() & 0x1u, 0x1u);
    EXPECT_EQ(table.sent(), Strings {});

    table.feedThrough(script, 7);
    EXPECT_EQ(sight.battleFlags(), started | between);

    table.feedThrough(script, 8);
    EXPECT_EQ(sight.battleFlags(), started | firstHand | inHand);
    music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    expectMusic(music[0], BattleSight::battleMusic, 0.5f, 0.0f, 1.0f, 0.2f);

    // The dora line shows its second argument on the wall.
    table.feedThrough(script, 17);
    const auto& tiles = sight.getBattleScene()->tiles();
    const std::int32_t doraAt = tiles->doraPointer();
    table.feedThrough(script, 18);
    ASSERT_TRUE(tiles->wallTile(doraAt));
    EXPECT_EQ(tiles->wallTile(doraAt)->tile(), tov::mj::parseTile("1z"));

    // A discard prompt without options: no button, no sound, the discard wait; its time-out discards
    // the drawn tile and arms the inactivity watch.
    table.feedThrough(script, 19);
    sight.takeEffects();
    table.feedThrough(script, 20);
    EXPECT_EQ(table.buttonIds(), Ids {});
    EXPECT_EQ(sight.takeEffects(), Ids {});
    ASSERT_TRUE(table.ui().countDown());
    EXPECT_DOUBLE_EQ(table.ui().countDown()->remaining(), 8.0);
    table.ui().countDown()->advance(8.1);
    EXPECT_EQ(table.sent(), Strings { "sutehai 9p tsumogiri" });
    EXPECT_EQ(sight.battleFlags() & idleWatch, idleWatch);
    // Any input disarms it again.
    table.advance(25.0);
    sight.onEvent(mouse(zek::event::InputEvent::Move, 0));
    EXPECT_EQ(sight.battleFlags() & idleWatch, 0u);
    EXPECT_EQ(sight.lastInputTime(), table.context->clock.now->load());

    // A call prompt from the right neighbour: cancel and pon, the other seats' wait at the button row,
    // the tip; a right-click passes at once and is not the player's input.
    table.feedThrough(script, 23);
    sight.takeEffects();
    table.feedThrough(script, 24);
    EXPECT_EQ(table.buttonIds(), (Ids { 0, 34 }));
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::promptSound });
    ASSERT_TRUE(table.ui().countDown());
    EXPECT_DOUBLE_EQ(table.ui().countDown()->remaining(), 4.0);
    EXPECT_EQ(table.ui().countDownAnchor(), BattleUi::buttonRowAnchor);
    sight.onEvent(mouse(zek::event::InputEvent::Down, zek::event::InputEvent::Right));
    EXPECT_EQ(table.sent(), Strings { "no" });
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::passSound });

    // From the left neighbour: the left neighbour's wait; the time-out passes.
    table.feedThrough(script, 29);
    EXPECT_EQ(table.buttonIds(), (Ids { 0, 33 }));
    ASSERT_TRUE(table.ui().countDown());
    EXPECT_DOUBLE_EQ(table.ui().countDown()->remaining(), 6.0);
    table.ui().countDown()->advance(6.1);
    EXPECT_EQ(table.sent(), Strings { "no" });

    // A win on the own draw is offered: the button and the prompt sound; the next command clears it.
    table.feedThrough(script, 30);
    sight.takeEffects();
    table.feedThrough(script, 31);
    EXPECT_EQ(table.buttonIds(), Ids { 18 });
    EXPECT_EQ(sight.takeEffects(), Ids { BattleSight::promptSound });

    // The own declaration plays locally and is sent to the others.
    table.feedThrough(script, 32);
    EXPECT_EQ(table.buttonIds(), Ids {});
    EXPECT_EQ(table.ui().countDown(), nullptr);
    const Strings voice = table.sent();
    ASSERT_EQ(voice.size(), 1u);
    EXPECT_NE(voice[0].find("voice"), std::string::npos);
    EXPECT_NE(voice[0].find("type=7"), std::string::npos);

    // The win ends the hand: the scores hold, the music goes down to half once.
    table.feedThrough(script, 33);
    EXPECT_EQ(sight.battleFlags(), started | firstHand | between | lowered);
    music = sight.takeMusic();
    ASSERT_EQ(music.size(), 1u);
    expectMusic(music[0], BattleSight::battleMusic, 0.5f, 0.0f, 0.5f, 0.2f);
    ASSERT_TRUE(table.ui().result());
    EXPECT_EQ(table.ui().result()->kind(), kren::battle::Result::kindWin);

    // "ready?" during the game opens the confirmation panel.
    table.feedThrough(script, 39);
    EXPECT_NE(table.ui().flags() & BattleUi::confirmOpenFlag, 0u);

    // The last hand: its own track, a second later.
    table.feedThrough(script, 40);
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
    sight.setBattleFlag(idleWatch);
    table.advance(40.0);
    table.frame();
    EXPECT_EQ(table.client->hasFlag(kren::client::Client::kBattleEndedInactive), false);
    EXPECT_EQ(sight.lastInputTime(), table.context->clock.now->load());
    sight.clearBattleFlag(idleWatch);

    // The draw; the tenpai prompt opens its buttons and wait and lowers the music; the declarations
    // after it do not lower it again.
    table.feedThrough(script, 64);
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
    EXPECT_EQ(sight.battleFlags() & (started | between), between);
    ASSERT_TRUE(table.ui().result());
    EXPECT_EQ(table.ui().result()->kind(), kren::battle::Result::kindGameEnd);
}

} // namespace
