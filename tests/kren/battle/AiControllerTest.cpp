// The computer-player adapter over a real rules game: commands reach the computer player, answers
// are held for their delay, a riichi lengthens the next discard answer once, and a draw or a
// discard drops an answer not yet played.

#include "kren/battle/AiController.h"

#include "../ai/BotTable.h"

#include "tov/CommandId.h"

#include <gtest/gtest.h>

namespace {

using kren::battle::AiController;
using qvtest::line;
using qvtest::said;
using qvtest::tile;

// A table, a controller and a computer player with the hand already started, so each test can feed
// commands straight away. Member order matters: members are initialised in the order they are
// declared, and make() reads table and writes bot while controller is being built. With controller
// first, make() would use an unbuilt table, and the nullptr initialiser of bot would then wipe the
// pointer it had stored.
struct Controlled {
    qvtest::BotTable table;
    qvtest::FixedGentleMan* bot = nullptr;
    AiController controller { make() };

    Controlled() { controller.onKyokuStart(line("0 kyokustart 0 A0 0 0 1z 2z 3z 4z 1z")); }
    std::unique_ptr<kren::server::ai::AIGentleMan> make()
    {
        auto made = std::make_unique<qvtest::FixedGentleMan>(table.own());
        // The raw pointer is taken before ownership moves to the controller. It only observes, so
        // it must not be deleted here or used after the controller is gone.
        bot = made.get();
        return made;
    }
    // The sight's discard prompt: 2 s, more after a riichi.
    float promptDiscard()
    {
        // The delay goes in as the plain wait and may come back longer, so the value scheduled and
        // returned is the one left after answerDiscard, for example 2.0 in and 3.5 out after a
        // riichi.
        float delay = 2.0f;
        tov::Command answer = controller.answerDiscard(line("5 sutehai?"), delay);
        controller.scheduleAnswer(std::move(answer), delay);
        return delay;
    }
};

TEST(AiController, CommandsReachTheComputerPlayer)
{
    Controlled c;
    c.controller.onHaipai(line("0 haipai A0 1m2m3m4p5P6p7s8s9s1z1z5z5z"));
    c.controller.onDora(line("0 dora 3s 2s"));
    c.controller.onTsumo(line("0 tsumo B0 68"));
    c.controller.onSutehai(line("0 sutehai B0 7z"));
    c.controller.onOpen(line("0 open C0 (7z7z) 7z"));
    c.controller.onPoint(line("0 point B0 =31000"));
    EXPECT_EQ(c.bot->seen(tile("1m")), 1);
    EXPECT_EQ(c.bot->seen(tile("2s")), 1) << "the indicator";
    // One from B0's discard and two from the group C0 opened; the called tile is not counted a
    // second time.
    EXPECT_EQ(c.bot->seen(tile("7z")), 3);
    EXPECT_EQ(c.bot->discardsOf(1, tile("7z")), 1);
    EXPECT_EQ(c.bot->trackedPoints(1).toString(), "31000");
    c.controller.onSutehai(line("0 sutehai B0 9s tsumogiri richi"));
    c.controller.onRichi(line("0 richi B0 -1000"));
    EXPECT_EQ(c.bot->riichiCount(), 1);
    EXPECT_TRUE(c.controller.riichiSeen());
    // A new hand empties the computer player's record and the controller's state.
    c.controller.setCallTiles({ tile("5m") });
    // Something must be held here, or the checks after the new hand would pass without anything
    // having been cleared.
    c.controller.scheduleAnswer(line("0 no"), 1.0f);
    c.controller.onKyokuStart(line("0 kyokustart 1 B0 0 0 1z 2z 3z 4z 1z"));
    EXPECT_EQ(c.bot->seen(tile("7z")), 0);
    EXPECT_FALSE(c.controller.riichiSeen());
    EXPECT_TRUE(c.controller.callTiles().empty());
    EXPECT_FALSE(c.controller.isAnswerPending());
    EXPECT_EQ(c.controller.takeAnswer().id(), tov::kCmdNull);
}

TEST(AiController, ARiichiMakesTheNextDiscardAnswerWaitLongerOnce)
{
    Controlled c;
    // The hand holds two 9s, the tile C0 discards with its riichi, so the computer player is able
    // to follow it.
    c.table.deal("1m2m4m5m7p8p2s3s6s7s9s9s4z", "3p");
    c.controller.onSutehai(line("0 sutehai C0 9s tsumogiri richi"));
    c.controller.onRichi(line("0 richi C0 -1000"));
    EXPECT_FLOAT_EQ(c.promptDiscard(), 3.5f);
    EXPECT_FALSE(c.controller.riichiSeen());
    // 3.5 less 3.0 leaves 0.5, which the next tick uses up exactly. These values are exact in
    // binary floating point, so no rounding blurs the edge.
    EXPECT_FALSE(c.controller.tick(3.0));
    EXPECT_TRUE(c.controller.isAnswerPending());
    EXPECT_TRUE(c.controller.tick(0.5));
    const tov::Command answer = c.controller.takeAnswer();
    EXPECT_EQ(answer.id(), tov::kCmdSutehai);
    // The riichi reached the computer player: it lets go of the riichi seat's own discard.
    EXPECT_EQ(said(answer).substr(0, 10), "sutehai 9s");
    EXPECT_FALSE(c.controller.isAnswerPending());
    EXPECT_EQ(c.controller.delay(), 0.0f);
    EXPECT_FALSE(c.controller.tick(10.0)) << "nothing held";
    // The next prompt waits the plain 2 s.
    EXPECT_FLOAT_EQ(c.promptDiscard(), 2.0f);
    EXPECT_FALSE(c.controller.tick(1.5));
    EXPECT_TRUE(c.controller.tick(0.5));
}

TEST(AiController, ADrawOrADiscardDropsAHeldAnswer)
{
    struct Case {
        const char* command;
        bool drops;
    };
    const Case cases[] = {
        { "0 tsumo B0 68", true },
        { "0 tsumo A0 68 5p", true },
        { "0 sutehai D0 1m", true },
        { "0 sutehai A0 5p tsumogiri", true },
        { "0 dora 3s 2s", false },
        { "0 haipai B0 xxxxxxxxxxxxxxxxxxxxxxxxxx", false },
        { "0 open C0 (7z7z) 7z", false },
        { "0 point C0 =20000", false },
        { "0 richi D0 -1000", false },
    };
    for (const Case& k : cases) {
        // A fresh table and controller for each command, so a dropped answer in one case cannot
        // affect the next.
        Controlled c;
        // Three runs, the 5s pair and 3p4p wait on 2p or 5p, so the offer of 5p below is answered
        // with ron.
        c.table.deal("1m2m3m4m5m6m7m8m9m5s5s3p4p");
        c.controller.scheduleCallAnswer(line("7 naki? 5p ron pon no"), 2.0f);
        c.controller.setCallTiles({ tile("3p"), tile("4p") });
        const tov::Command command = line(k.command);
        switch (command.id()) {
        case tov::kCmdTsumo:
            c.controller.onTsumo(command);
            break;
        case tov::kCmdSutehai:
            c.controller.onSutehai(command);
            break;
        case tov::kCmdDora:
            c.controller.onDora(command);
            break;
        case tov::kCmdHaipai:
            c.controller.onHaipai(command);
            break;
        case tov::kCmdOpen:
            c.controller.onOpen(command);
            break;
        case tov::kCmdPoint:
            c.controller.onPoint(command);
            break;
        case tov::kCmdRichi:
            c.controller.onRichi(command);
            break;
        default:
            // A case added to the table without a branch here stops the test instead of passing
            // unfed.
            FAIL() << k.command;
        }
        EXPECT_EQ(c.controller.isAnswerPending(), !k.drops) << k.command;
        EXPECT_EQ(c.controller.callTiles().empty(), k.drops) << k.command;
        // The tick equals the whole delay: a kept answer runs out at once, while a dropped one
        // must not report even then.
        EXPECT_EQ(c.controller.tick(2.0), !k.drops) << k.command;
        const tov::Command answer = c.controller.takeAnswer();
        if (k.drops) {
            EXPECT_EQ(answer.id(), tov::kCmdNull) << k.command;
        } else {
            EXPECT_EQ(said(answer), "ron") << k.command;
        }
    }
}

TEST(AiController, CallAndTenpaiAnswersAreHeldForTheirDelay)
{
    Controlled c;
    // Six pairs and a single 9s are one tile from seven pairs, so the answer is tenpai.
    c.table.deal("1m1m3m3m5p5p7p7p2s2s4s4s9s");
    c.controller.scheduleTenpaiAnswer(line("9 tenpai? tenpai noten"), 1.0f);
    EXPECT_TRUE(c.controller.isAnswerPending());
    EXPECT_FALSE(c.controller.tick(0.5));
    EXPECT_TRUE(c.controller.tick(0.5)) << "a delay that reaches 0 has run out";
    EXPECT_EQ(said(c.controller.takeAnswer()), "tenpai");

    c.table.deal("1z1z1m2m3m4p5p6p8s9s3s4s7z");
    c.controller.scheduleCallAnswer(line("7 naki? 1z pon no"), 2.0f);
    EXPECT_FALSE(c.controller.tick(1.0));
    // 1.0 and 1.5 overshoot the 2.0 delay; passing the end counts just as reaching it does.
    EXPECT_TRUE(c.controller.tick(1.5));
    EXPECT_EQ(said(c.controller.takeAnswer()), "pon 1z1z");
    // Taking an answer removes it, so a second take gets the null command.
    EXPECT_EQ(c.controller.takeAnswer().id(), tov::kCmdNull);
}

TEST(AiController, CallTilesComeOutInOrder)
{
    Controlled c;
    EXPECT_EQ(c.controller.nextCallTile(), nullptr);
    c.controller.setCallTiles({ tile("5m"), tile("6m") });
    // A second set replaces the first: 5m and 6m never come out.
    c.controller.setCallTiles({ tile("3p"), tile("4p") });
    EXPECT_EQ(c.controller.nextCallTile(), tile("3p"));
    EXPECT_EQ(c.controller.nextCallTile(), tile("4p"));
    // Each call uses up a tile, and an exhausted list gives nullptr just as one never filled does.
    EXPECT_EQ(c.controller.nextCallTile(), nullptr);
}

} // namespace
