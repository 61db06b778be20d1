// The base computer player: its answers to the three prompts from a hand and
// a prompt, with the random term held at 0, and the rates of its weighted
// chances from a seeded engine.

#include "kren/server/ai/AIBot.h"

#include "BotTable.h"

#include <gtest/gtest.h>

namespace {

using kren::server::ai::AIBot;
using qvtest::line;
using qvtest::said;
using qvtest::tile;

struct DiscardCase {
    const char* name;
    const char* hand; // thirteen tiles
    const char* drawn;
    const char* prompt;
    std::uint32_t mode;
    const char* answer;
};

TEST(AIBot, AnswersTheDiscardPrompt)
{
    const DiscardCase cases[] = {
        // Letting 7z go leaves the hand ready on 2p-5p: riichi where offered.
        { "riichi offered for the discard", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7z", "5 sutehai? richi=7z", 0,
            "sutehai 7z tsumogiri richi" },
        { "riichi not offered", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7z", "5 sutehai?", 0, "sutehai 7z tsumogiri" },
        { "riichi offered for other tiles only", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7z", "5 sutehai? richi=3p4p",
            0, "sutehai 7z tsumogiri" },
        { "never riichi", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7z", "5 sutehai? richi=7z", AIBot::kNeverRichi,
            "sutehai 7z tsumogiri" },
        // The discard is not the drawn tile: no "tsumogiri".
        { "kept draw", "1m2m3m4m5m6m7m8m9m5s5s3p7z", "4p", "5 sutehai? richi=7z", 0, "sutehai 7z richi" },
        // Two isolated terminals score the same: the earlier in the tile table goes.
        { "tie", "2s3s4s6s7s8s2z2z2z5z5z5z1p", "1m", "5 sutehai?", 0, "sutehai 1m tsumogiri" },
        { "tie, drawn later", "2s3s4s6s7s8s2z2z2z5z5z5z1m", "1p", "5 sutehai?", 0, "sutehai 1m" },
        { "self-drawn win", "1m2m3m4m5m6m7m8m9m1p2p3p5s", "5s", "5 sutehai? tsumo", 0, "tsumo" },
        // Never acting refuses the win and still discards (1m: ready on 1m-4m).
        { "never act", "1m2m3m4m5m6m7m8m9m1p2p3p5s", "5s", "5 sutehai? tsumo", AIBot::kNeverAct,
            "sutehai 1m" },
        { "concealed kan of the discard's kind", "1m2m3m4m5m6m7m8m9m4z4z4z2p", "4z", "5 sutehai? ankan", 0,
            "ankan 4z4z4z4z" },
        { "kan kind not the discard's", "2s3s4s6s7s8s2z2z2z2z5z5z1p", "1m", "5 sutehai? ankan", 0,
            "sutehai 1m tsumogiri" },
    };
    for (const DiscardCase& c : cases) {
        qvtest::BotTable table;
        table.deal(c.hand, c.drawn);
        qvtest::FixedBot bot(table.own());
        bot.setMode(c.mode);
        EXPECT_EQ(said(bot.answerDiscard(line(c.prompt))), c.answer) << c.name;
    }
}

TEST(AIBot, InRiichiLetsTheDrawnTileGo)
{
    qvtest::BotTable table;
    table.deal("1m2m3m4m5m6m7m8m9m5s5s3p4p", "7z");
    table.game->discard(*table.own(), { tile("7z"), tov::mj::DiscardRecord::kRiichi });
    ASSERT_TRUE(table.own()->isRiichi());
    table.own()->draw(tile("5s"), false);
    qvtest::FixedBot bot(table.own());
    // Unbound, the evaluation would let 3p go (as good a wait, earlier in the table).
    EXPECT_EQ(bot.chooseDiscard(), tile("3p"));
    EXPECT_EQ(said(bot.answerDiscard(line("6 sutehai? richi=5s3p"))), "sutehai 5s tsumogiri");
}

TEST(AIBot, RiichiOnlyWhenTheDiscardLeavesTheHandReady)
{
    qvtest::BotTable table;
    table.deal("1m2m3m4m5m6m7m8m9m5s5s3p4p", "7z");
    qvtest::FixedBot bot(table.own());
    EXPECT_TRUE(bot.wantsRichi(tile("7z")));
    EXPECT_FALSE(bot.wantsRichi(tile("3p")));
    ASSERT_TRUE(table.own()->openMeld("(5s5s)", tile("5s")));
    EXPECT_FALSE(bot.wantsRichi(tile("7z"))) << "an open hand";
}

struct CallCase {
    const char* name;
    const char* hand;
    const char* prompt;
    std::uint32_t mode;
    const char* answer;
};

TEST(AIBot, AnswersTheCallPrompt)
{
    const CallCase cases[] = {
        { "ron first", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7 naki? 5p ron pon no", 0, "ron" },
        // A refused ron answers no, even with pon allowed.
        { "refused ron", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7 naki? 5s ron pon no", AIBot::kNeverAct, "no" },
        { "not a tile", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7 naki? xx pon no", 0, "no" },
        { "no such answer", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7 naki? 5s no", 0, "no" },
        // Nothing in hand to call with: the empty candidate list answers no.
        { "no candidate", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7 naki? 6z pon no", 0, "no" },
        // The pon would leave a worse hand than the ready one.
        { "worse after pon", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7 naki? 5s pon no", 0, "no" },
        // 3m4m and 6m7m leave equal hands, 4m6m a worse one: the later equal one.
        { "later equal chi", "3m4m6m7m1p2p3p5s6s7s2z2z9p", "7 naki? 5m chi no", 0, "chi 6m7m" },
        // Kan is asked before chi: its decision stands.
        { "kan before chi", "3m4m6m7m1p2p3p5s6s7s2z2z9p", "7 naki? 5m kan chi no", AIBot::kNeverAct, "no" },
    };
    for (const CallCase& c : cases) {
        qvtest::BotTable table;
        table.deal(c.hand);
        qvtest::FixedBot bot(table.own());
        bot.setMode(c.mode);
        EXPECT_EQ(said(bot.answerCall(line(c.prompt))), c.answer) << c.name;
    }
}

TEST(AIBot, OpenKanWithinTheGroupBias)
{
    qvtest::BotTable table;
    // Calling kan on 7z takes the triplet out: the hand loses a group but
    // keeps its shape, within the bias of one group.
    table.deal("1m2m3m4m5m6m7z7z7z5s5s3p4p");
    qvtest::FixedBot bot(table.own());
    EXPECT_EQ(said(bot.answerCall(line("7 naki? 7z kan pon no"))), "kan 7z7z7z");
    // Without the triplet the three tiles would break shapes.
    table.deal("1m2m3m4m5m6m7m7m7m8m9m3p4p");
    EXPECT_EQ(said(bot.answerCall(line("7 naki? 7m kan pon no"))), "no");
}

TEST(AIBot, AnswersTenpaiByTheHand)
{
    qvtest::BotTable table;
    table.deal("1m4m7m1p4p7p1s4s7s1z2z3z4z");
    qvtest::FixedBot bot(table.own());
    EXPECT_EQ(said(bot.answerTenpai(line("9 tenpai? tenpai noten"))), "noten");
    table.deal("1m2m3m4m5m6m7m8m9m1p2p5s5s");
    qvtest::FixedBot ready(table.own());
    EXPECT_EQ(said(ready.answerTenpai(line("9 tenpai? tenpai noten"))), "tenpai");
}

TEST(AIBot, WeightedChancesFireAtTheirRates)
{
    qvtest::BotTable table;
    AIBot bot(table.own());
    bot.seed(20260101);
    constexpr int kDraws = 20000;
    struct Rate {
        int index;
        double low;
        double high;
    } rates[] = {
        { 19, 1.0, 1.0 },
        { 20, 1.0, 1.0 },
        { 21, 1.0, 1.0 },
        { 22, 1.0, 1.0 },
        { 23, 1.0, 1.0 },
        { 24, 0.28, 0.32 },
        { 25, 0.09, 0.11 },
        { 26, 0.09, 0.11 },
    };
    for (const Rate& r : rates) {
        int fired = 0;
        for (int i = 0; i < kDraws; ++i) {
            fired += bot.wants(r.index) ? 1 : 0;
        }
        const double rate = static_cast<double>(fired) / kDraws;
        EXPECT_GE(rate, r.low) << r.index;
        EXPECT_LE(rate, r.high) << r.index;
    }
    bot.setMode(AIBot::kNeverAct | AIBot::kAlwaysAct);
    EXPECT_FALSE(bot.wants(19)) << "never acting wins over always acting";
    bot.setMode(AIBot::kAlwaysAct);
    EXPECT_TRUE(bot.wants(25));
}

TEST(AIBot, RandomTermStaysInItsRangeAndSeedingReplays)
{
    qvtest::BotTable table;
    AIBot first(table.own());
    AIBot second(table.own());
    first.seed(7);
    second.seed(7);
    for (int i = 0; i < 1000; ++i) {
        const int a = first.random(100);
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 100);
        ASSERT_EQ(a, second.random(100));
    }
    EXPECT_EQ(first.randomRange(5, 5), 5);
}

} // namespace
