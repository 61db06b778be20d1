// The gentleman player: its record of the table, the readings made from it,
// its discard choice with the defensive re-choice, and its call decisions.
// Tables are built from the server's own lines; the random term is 0.

#include "kren/server/ai/AIGentleMan.h"

#include "BotTable.h"

#include "tov/mj/Config.h"
#include "tov/mj/PartialShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using kren::server::ai::AIBot;
using kren::server::ai::AIGentleMan;
using qvtest::line;
using qvtest::said;
using qvtest::tile;

struct Gentle {
    qvtest::BotTable table;
    qvtest::FixedGentleMan bot { table.own() };

    Gentle() { bot.onKyokuStart(line("0 kyokustart 0 A0 0 0 1z 2z 3z 4z 1z")); }
    void feed(const std::string& text)
    {
        const tov::Command c = line(text);
        switch (c.id()) {
        case tov::kCmdKyokuStart:
            bot.onKyokuStart(c);
            break;
        case tov::kCmdDora:
            table.game->addDora(tov::mj::parseTile(c.getArg(0)));
            bot.onTileShown(c);
            break;
        case tov::kCmdTsumo:
            bot.onTsumo(c);
            break;
        case tov::kCmdSutehai:
            bot.onSutehai(c);
            break;
        case tov::kCmdRichi:
            bot.onRichi(c);
            break;
        case tov::kCmdHaipai:
            bot.onHaipai(c);
            break;
        case tov::kCmdOpen:
            bot.onOpen(c);
            break;
        case tov::kCmdPoint:
            bot.onPoint(c);
            break;
        default:
            FAIL() << "not a table command: " << text;
        }
    }
    // Points of the four seats, tracked and (for the own seat) on the player.
    void standings(int a, int b, int c, int d)
    {
        const int points[] = { a, b, c, d };
        const char* codes[] = { "A0", "B0", "C0", "D0" };
        for (int i = 0; i < 4; ++i) {
            feed(std::string("0 point ") + codes[i] + " =" + std::to_string(points[i]));
        }
        table.own()->setPoints(tov::Bignum(a));
    }
};

// ---- the record ----

TEST(GentleManRecord, CountsSeenTilesFromEveryCommand)
{
    Gentle g;
    g.feed("0 haipai A0 1m2m3m4p5P6p7s8s9s1z1z5z5z");
    g.feed("0 haipai B0 xxxxxxxxxxxxxxxxxxxxxxxxxx");
    g.feed("0 dora 3s 2s");
    g.feed("0 tsumo A0 69 5p");
    g.feed("0 tsumo B0 68");
    g.feed("0 sutehai B0 7z");
    g.feed("0 open C0 (7z7z) 7z");
    g.feed("0 sutehai A0 5p tsumogiri");
    EXPECT_EQ(g.bot.seen(tile("1m")), 1);
    EXPECT_EQ(g.bot.seen(tile("5p")), 2) << "the red five in the deal and the drawn five";
    EXPECT_EQ(g.bot.seen(tile("2s")), 1) << "the indicator";
    EXPECT_EQ(g.bot.seen(tile("3s")), 0);
    EXPECT_EQ(g.bot.seen(tile("7z")), 3) << "discarded, then two more in the called group";
    EXPECT_EQ(g.bot.discardsOf(1, tile("7z")), 1);
    EXPECT_EQ(g.bot.discardsOf(0, tile("5p")), 1);
    EXPECT_EQ(g.bot.discardOrder(0).size(), 1u);
    // A seat code that names no seat changes nothing.
    g.feed("0 sutehai Z9 1m");
    g.feed("0 sutehai A4 1m");
    g.feed("0 open 77 (1m1m) 1m");
    EXPECT_EQ(g.bot.seen(tile("1m")), 1);
    // A new deal empties the record.
    g.feed("0 kyokustart 1 B0 0 0 1z 2z 3z 4z 1z");
    EXPECT_EQ(g.bot.seen(tile("7z")), 0);
    EXPECT_TRUE(g.bot.discardOrder(1).empty());
}

TEST(GentleManRecord, CountsDiscardsAfterRiichiAlsoTheOwn)
{
    Gentle g;
    g.feed("0 sutehai B0 9s tsumogiri richi");
    g.feed("0 richi B0 -1000");
    g.feed("0 sutehai C0 4m");
    g.feed("0 sutehai A0 1p");
    EXPECT_EQ(g.bot.riichiCount(), 1);
    EXPECT_TRUE(g.bot.riichiSinceDiscard());
    EXPECT_FALSE(g.bot.discardedAfterRiichi(tile("9s"))) << "the riichi discard itself came before";
    EXPECT_TRUE(g.bot.discardedAfterRiichi(tile("4m")));
    EXPECT_TRUE(g.bot.discardedAfterRiichi(tile("1p")));
}

TEST(GentleManRecord, TracksStandingPoints)
{
    Gentle g;
    EXPECT_FALSE(g.bot.isLast()) << "all points 0 at the start";
    struct Case {
        const char* amount;
        const char* points;
    } cases[] = {
        { "=25000", "25000" },
        { "+1000", "25000" },
        { "-8000", "25000" },
        { "31000", "31000" },
        { "=x", "0" },
    };
    for (const Case& c : cases) {
        g.feed(std::string("0 point B0 ") + c.amount);
        EXPECT_EQ(g.bot.trackedPoints(1).toString(), c.points) << c.amount;
    }
    g.standings(20000, 30000, 25000, 25000);
    EXPECT_TRUE(g.bot.isLast());
    EXPECT_FALSE(g.bot.isTop());
    g.standings(30000, 30000, 25000, 15000);
    EXPECT_FALSE(g.bot.isTop()) << "equal points are not top";
    EXPECT_FALSE(g.bot.isLast());
    g.standings(31000, 30000, 25000, 14000);
    EXPECT_TRUE(g.bot.isTop());
}

// ---- readings ----

TEST(GentleManReading, WallSujiAndPatterns)
{
    Gentle g;
    // Four 3m seen: 2m is safe by the wall, 4m needs 5m or 6m gone as well.
    for (int i = 0; i < 4; ++i) {
        g.feed("0 sutehai C0 3m");
    }
    EXPECT_TRUE(g.bot.isWallSafe(tile("2m")));
    EXPECT_TRUE(g.bot.isWallSafe(tile("1m")));
    EXPECT_FALSE(g.bot.isWallSafe(tile("4m")));
    EXPECT_FALSE(g.bot.isWallSafe(tile("1z")));
    // Suji: 4p was discarded while a riichi stood, so 1p and 7p count; 4p's
    // own middle suji needs 1p and 7p.
    g.feed("0 richi B0 -1000");
    g.feed("0 sutehai D0 4p");
    EXPECT_TRUE(g.bot.isSujiSafe(tile("1p")));
    EXPECT_TRUE(g.bot.isSujiSafe(tile("7p")));
    EXPECT_FALSE(g.bot.isSujiSafe(tile("4p")));
    EXPECT_FALSE(g.bot.isSujiSafe(tile("1z")));
    // Patterns: D0 discarded 4p, so 5p, 3p, 8p and 1p... by the table: 5p's
    // pattern holds 4, 3p's holds 2 and 7.
    EXPECT_TRUE(g.bot.hasDangerPattern(tile("5p")));
    EXPECT_TRUE(g.bot.hasDangerPattern(tile("8p")));
    EXPECT_FALSE(g.bot.hasDangerPattern(tile("3p")));
    EXPECT_FALSE(g.bot.hasDangerPattern(tile("5m")));
    // The own discards do not make a pattern.
    g.feed("0 sutehai A0 5s");
    EXPECT_FALSE(g.bot.hasDangerPattern(tile("1s")));
}

TEST(GentleManReading, DoraAndRedFivesAreAlwaysDangerous)
{
    Gentle g;
    g.feed("0 dora 6s 5s");
    g.feed("0 richi B0 -1000");
    g.feed("0 sutehai C0 6s");
    g.feed("0 sutehai C0 5P");
    // Both were discarded after the riichi, yet dora and red stay dangerous.
    EXPECT_TRUE(g.bot.isDangerous(tile("6s")));
    EXPECT_TRUE(g.bot.isDangerous(tile("5P")));
    EXPECT_FALSE(g.bot.isDangerous(tile("5p")));
    // Without a riichi: an honour seen twice is safe, once is not.
    Gentle h;
    h.bot.setStrategy(2);
    h.feed("0 sutehai D0 3z");
    EXPECT_TRUE(h.bot.isDangerous(tile("3z")));
    h.feed("0 sutehai B0 3z");
    EXPECT_FALSE(h.bot.isDangerous(tile("3z")));
}

TEST(GentleManReading, DiscardReadingMarksThinSuitsAndWindows)
{
    const char* const covered[] = { "1m", "2m", "3m", "4p", "5p", "6p", "7s", "8s", "9s", "1p", "4s", "7m" };
    Gentle g;
    g.table.deal("1m2m3m4p5p6p7s8s9s1z1z5z5z");
    // Seats that discarded at least three of each number suit and more than
    // two in every window of three numbers from 1-3 to 6-8: nothing is read.
    for (const char* seat : { "B0", "C0", "D0" }) {
        for (const char* t : covered) {
            g.feed(std::string("0 sutehai ") + seat + " " + t);
        }
    }
    g.bot.updateDangerKinds();
    for (bool marked : g.bot.dangerKinds()) {
        EXPECT_FALSE(marked);
    }

    Gentle h;
    h.table.deal("1m2m3m4p5p6p7s8s9s1z1z5z5z");
    for (const char* seat : { "B0", "D0" }) {
        for (const char* t : covered) {
            h.feed(std::string("0 sutehai ") + seat + " " + t);
        }
    }
    // C0: m and p discarded, s hardly: the s suit is marked, but for what
    // C0 itself let go. Its first thin window is 3-5 (3 once, 4 and 5 never).
    for (const char* t : { "1m", "2m", "9m", "1p", "9p", "2p", "3s" }) {
        h.feed(std::string("0 sutehai C0 ") + t);
    }
    h.bot.updateDangerKinds();
    auto marked
        = [&](const char* t) { return h.bot.dangerKinds()[static_cast<std::size_t>(tile(t)->kind())]; };
    EXPECT_TRUE(marked("5s"));
    EXPECT_TRUE(marked("9s"));
    EXPECT_FALSE(marked("3s")) << "its own discard";
    EXPECT_TRUE(marked("4m"));
    EXPECT_TRUE(marked("5p"));
    EXPECT_FALSE(marked("6p"));
    EXPECT_FALSE(marked("2m"));
    EXPECT_FALSE(marked("1z"));
    h.bot.setStrategy(2);
    EXPECT_FALSE(h.bot.inDangerKinds(tile("5s"))) << "read only under the shape strategy";
    h.bot.setStrategy(1);
    EXPECT_TRUE(h.bot.inDangerKinds(tile("5s")));
}

TEST(GentleManReading, SafeByDiscardsUnderTheShapeStrategy)
{
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        const char* tile;
        bool safe;
    } cases[] = {
        { "discarded by every other seat", { "0 sutehai B0 6m", "0 sutehai C0 6m", "0 sutehai D0 6m" }, "6m",
            true },
        { "seen twice only", { "0 sutehai B0 6m", "0 sutehai C0 6m" }, "6m", false },
        // Seen three times and another orphan fully seen: honours are safe.
        { "honour",
            { "0 sutehai B0 3z", "0 sutehai B0 3z", "0 sutehai C0 3z", "0 sutehai D0 9p", "0 sutehai D0 9p",
                "0 sutehai D0 9p", "0 sutehai D0 9p" },
            "3z", true },
        // A terminal needs the wall as well: 2m is fully seen.
        { "terminal by the wall",
            { "0 sutehai B0 1m", "0 sutehai B0 1m", "0 sutehai C0 1m", "0 sutehai D0 9p", "0 sutehai D0 9p",
                "0 sutehai D0 9p", "0 sutehai D0 9p", "0 sutehai D0 2m", "0 sutehai D0 2m", "0 sutehai D0 2m",
                "0 sutehai D0 2m" },
            "1m", true },
        { "terminal without the wall",
            { "0 sutehai B0 1m", "0 sutehai B0 1m", "0 sutehai C0 1m", "0 sutehai D0 9p", "0 sutehai D0 9p",
                "0 sutehai D0 9p", "0 sutehai D0 9p" },
            "1m", false },
    };
    for (const Case& c : cases) {
        Gentle g;
        for (const char* l : c.lines) {
            g.feed(l);
        }
        EXPECT_EQ(g.bot.isSafeByDiscards(tile(c.tile)), c.safe) << c.name;
        g.bot.setStrategy(2);
        EXPECT_FALSE(g.bot.isSafeByDiscards(tile(c.tile))) << c.name << ", plain strategy";
    }
    // The tile just discarded on the table is safe to follow.
    Gentle g;
    g.table.game->discard(*g.table.seats[2], { tile("4s"), 0 });
    EXPECT_TRUE(g.bot.isSafeByDiscards(tile("4s")));
    EXPECT_FALSE(g.bot.isSafeByDiscards(tile("5s")));
}

// ---- discards ----

struct DiscardCase {
    const char* name;
    int strategy;
    const char* hand;
    const char* drawn;
    const char* answer;
};

TEST(GentleManDiscard, ChoosesByShapeOrPlainly)
{
    const DiscardCase cases[] = {
        // Six pairs and two singles: a single goes (the honour scores
        // higher as a seven-pairs discard), never a pair.
        { "six pairs, plain", 2, "1m1m3m3m5p5p7p7p2s2s4s4s9s", "6z", "6z" },
        { "six pairs, shape", 1, "1m1m3m3m5p5p7p7p2s2s4s4s9s", "6z", "6z" },
        // Four of an honour in hand are let go at once when the walk meets them.
        { "four honours, plain", 2, "1m2m3m4p5p6p7s8s2z2z2z5m6m", "2z", "2z" },
        // Shape strategy, no irregular forms: the tile whose loss keeps most
        // completions, here the isolated honour.
        { "acceptance", 1, "1m2m4m5m7p8p2s3s6s7s9s9s4z", "3p", "4z" },
    };
    for (const DiscardCase& c : cases) {
        Gentle g;
        g.bot.setStrategy(c.strategy);
        g.table.deal(c.hand, c.drawn);
        EXPECT_EQ(said(g.bot.answerDiscard(line("5 sutehai?"))).substr(8, 2), c.answer) << c.name;
    }
}

TEST(GentleManDiscard, PlainFirstEntryMayBeAHeldTriplet)
{
    Gentle g;
    g.bot.setStrategy(2);
    // 1m is held three times and is the map's first entry; the walk passes
    // over the other triplets and 7z (the head) scores worse, so 1m goes.
    g.table.deal("1m1m1m2m2m2m3m3m3m5z5z5z7z", "7z");
    EXPECT_EQ(g.bot.plainChoice(), tile("1m"));
}

TEST(GentleManDiscard, ARiichiReplacesTheDangerousPickOnce)
{
    Gentle g;
    g.bot.setStrategy(2);
    g.table.game->addDora(tile("3p"));
    g.table.deal("1m2m3m4p5p6p2m3m5z5z9s3p3p");
    ASSERT_TRUE(g.table.own()->openMeld("(3p3p)", tile("3p")));
    g.table.game->setTurn(0);
    g.table.own()->draw(tile("4z"), false);
    g.standings(25000, 30000, 20000, 25000); // neither top nor last
    ASSERT_GE(g.bot.doraInMelds(), 2);
    // Without a riichi 9s goes (9s and 4z tie, 9s first in the table).
    EXPECT_EQ(g.bot.chooseDiscard(), tile("9s"));
    g.feed("0 sutehai B0 1p tsumogiri richi");
    g.feed("0 richi B0 -1000");
    // 9s is dangerous: the pair of 5z collects its safety points twice.
    EXPECT_EQ(g.bot.chooseDiscard(), tile("5z"));
    EXPECT_FALSE(g.bot.isDefensive());
    EXPECT_EQ(g.bot.chooseDiscard(), tile("9s")) << "the next decision keeps the pick";
}

TEST(GentleManDiscard, TurnsDefensiveAfterARiichiWhenItHasLittleDora)
{
    Gentle g;
    g.bot.setStrategy(2);
    g.table.deal("1m2m3m4p5p6p2m3m5z5z9s7s8s", "4z");
    g.standings(25000, 30000, 20000, 25000);
    g.feed("0 sutehai B0 1p tsumogiri richi");
    g.feed("0 richi B0 -1000");
    g.bot.chooseDiscard();
    EXPECT_TRUE(g.bot.isDefensive());
    EXPECT_EQ(said(g.bot.answerCall(line("8 naki? 5z pon no"))), "no") << "no calls while defensive";
    g.feed("0 kyokustart 1 B0 0 0 1z 2z 3z 4z 1z");
    EXPECT_FALSE(g.bot.isDefensive());
}

// After a riichi the gentleman defends unless its melds hold two dora or more
// (red fives count as dora): the edge is between one and two.
TEST(GentleManDiscard, DefendsAfterARiichiWithFewerThanTwoDoraInItsMelds)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> melds; // group text, called tile
        int dora;
        bool defensive;
    };
    const Case cases[] = {
        { "a plain five", { { "(5p5p)", "5p" } }, 0, true },
        { "one red five", { { "(5p5p)", "5P" } }, 1, true },
        { "two red fives", { { "(5p5p)", "5P" }, { "(5s5s)", "5S" } }, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gentle g;
        g.bot.setStrategy(2);
        g.table.deal("5p5p5s5s1m2m3m4m6m9m7s8s2z");
        for (const auto& [group, called] : c.melds)
            ASSERT_TRUE(g.table.own()->openMeld(group, tile(called)));
        g.table.game->setTurn(0);
        g.table.own()->draw(tile("4z"), false);
        g.standings(25000, 30000, 20000, 25000); // neither top nor last
        ASSERT_EQ(g.bot.doraInMelds(), c.dora);
        g.bot.chooseDiscard();
        EXPECT_FALSE(g.bot.isDefensive()) << "no riichi yet";
        g.feed("0 sutehai B0 1p tsumogiri richi");
        g.feed("0 richi B0 -1000");
        g.bot.chooseDiscard();
        EXPECT_EQ(g.bot.isDefensive(), c.defensive);
    }
}

TEST(GentleManDiscard, IrregularFormCandidates)
{
    enum Kind { Orphans, Triplets, SevenPairs };
    struct Case {
        Kind kind;
        const char* hand;
        const char* candidates;
    } cases[] = {
        { Orphans, "1m9m1p9p1s9s1z2z3z4z5z5m6m", "5m6m" },
        { Orphans, "1m1m9m1p9p1s9s1z2z3z4z5z6m", "6m" },
        // A second pair goes with the first one set aside, added once.
        { Orphans, "1m1m9m9m1p9p1s9s1z2z3z4z6m", "6m9m1m" },
        { Orphans, "1m2m3m4m5m6m7m8m9m1p2p3p4p", "" },
        { Triplets, "1m1m1m5p5p5p7s7s7s2z2z4z6z", "4z6z" },
        { Triplets, "1m1m1m1m5p5p5p2z2z4z4z6z7z", "1m6z7z" },
        { Triplets, "1m1m1m5p5p5p2z2z4z6z7z8s9s", "" },
        { SevenPairs, "1m1m3m3m5p5p7p7p2s2s4s6z7z", "4s6z7z" },
        { SevenPairs, "1m1m3m3m5p5p7p7p9p9p2s2s2s", "2s" }, // three of a kind is no pair
        { SevenPairs, "1m1m3m3m5p5p7p7p2s4s5s6z7z", "" },
    };
    for (const Case& c : cases) {
        Gentle g;
        g.table.deal(c.hand);
        const tov::mj::Tiles found = c.kind == Orphans ? g.bot.orphansCandidates()
            : c.kind == Triplets                       ? g.bot.tripletsCandidates()
                                                       : g.bot.sevenPairsCandidates();
        EXPECT_EQ(found.toString(), c.candidates) << c.hand;
    }
}

// Tile acceptance as the rule reads it, on tile lists: for each kind let go,
// the kinds completing the partial shapes of what is left (as often as
// shapes wait on them), less the copies the hand holds and one of the kind
// let go; the kinds left score four less their copies seen.
tov::mj::Tiles acceptanceByLists(const AIGentleMan& bot, const tov::mj::Tiles& concealed)
{
    using tov::mj::PartialShape;
    using tov::mj::Tile;
    using tov::mj::Tiles;
    Tiles hand = concealed;
    int best = 0;
    Tiles result;
    for (const Tile* t : concealed.unique()) {
        const Tile* taken = hand.remove(t);
        Tiles completing;
        for (const Tile* q : hand.unique()) {
            std::vector<PartialShape> shapes;
            if (hand.count(q) >= 2) {
                shapes.emplace_back(q, q);
            }
            if (!q->isHonor()) {
                if (q->next(1) != nullptr && hand.contains(q->next(1))) {
                    shapes.emplace_back(q, q->next(1));
                }
                if (q->next(2) != nullptr && hand.contains(q->next(2))) {
                    shapes.emplace_back(q, q->next(2));
                }
            }
            for (const PartialShape& shape : shapes) {
                const Tile* a = shape.tiles[0];
                const Tile* b = shape.tiles[1];
                switch (shape.shape) {
                case PartialShape::kPair:
                    completing.add(a);
                    break;
                case PartialShape::kTwoSided:
                    completing.add(a->next(-1));
                    completing.add(b->next(1));
                    break;
                case PartialShape::kGap:
                    completing.add(a->next(1));
                    break;
                case PartialShape::kEdge:
                    completing.add(a->next(-1) != nullptr ? a->next(-1) : b->next(1));
                    break;
                default:
                    break;
                }
            }
        }
        for (const Tile* s : completing.unique()) {
            for (int i = hand.count(s); i > 0 && completing.remove(s) != nullptr; --i) { }
        }
        completing.remove(t);
        int acceptance = 0;
        for (const Tile* kind : completing.unique()) {
            acceptance += 4 - bot.seen(kind);
        }
        if (acceptance > best) {
            best = acceptance;
            result.clear();
            result.add(t);
        } else if (acceptance == best) {
            result.add(t);
        }
        hand.add(taken);
    }
    return result;
}

TEST(GentleManDiscard, AcceptanceFromKindCountsMatchesTheListReading)
{
    // Seeded hands from a wall with red fives, drawn at random or from few
    // kinds (edges, kinds held four times, pairs), with other seats'
    // discards seen, so that the seen counts and ties vary.
    tov::mj::Config rules;
    rules.setRedFives(1, 5);
    tov::mj::Tiles wallTiles;
    rules.makeWall(wallTiles);
    std::vector<const tov::mj::Tile*> wall(wallTiles.begin(), wallTiles.end());
    std::mt19937 random(4242);
    const char* codes[] = { "B0", "C0", "D0" };
    for (int round = 0; round < 300; ++round) {
        std::shuffle(wall.begin(), wall.end(), random);
        if (round % 2 == 1) {
            // Few kinds: keep the tiles of two suits only.
            std::stable_partition(wall.begin(), wall.end(), [](const tov::mj::Tile* t) { return t->suit() < 2; });
            std::shuffle(wall.begin(), wall.begin() + 24, random);
        }
        Gentle g;
        tov::mj::Tiles hand;
        for (std::size_t k = 0; k < 13; ++k) {
            hand.add(wall[k]);
        }
        g.table.deal(hand.toString().c_str(), wall[13]->c_str());
        for (std::size_t k = 0; k < static_cast<std::size_t>(round % 12); ++k) {
            g.feed(std::string("0 sutehai ") + codes[k % 3] + " " + wall[40 + k]->c_str());
        }
        const tov::mj::Tiles& concealed = g.table.own()->concealedTiles();
        EXPECT_EQ(g.bot.acceptanceCandidates().toString(), acceptanceByLists(g.bot, concealed).toString())
            << concealed.toString();
    }
}

TEST(GentleManDiscard, ShapeStrategyTurnsPlainFromTheSixthDecision)
{
    Gentle g;
    // No irregular form is near: tile acceptance lets the lone 1z go, while
    // the regular scores would let 8m go.
    g.table.deal("1m5m6m7m8m4p6p7p9p4s5s1z2z", "2m");
    ASSERT_EQ(g.bot.plainChoice(), tile("8m"));
    for (int decision = 1; decision <= 5; ++decision) {
        EXPECT_EQ(g.bot.chooseDiscard(), tile("1z")) << decision;
    }
    EXPECT_EQ(g.bot.chooseDiscard(), tile("8m"));
    EXPECT_EQ(g.bot.turnCount(), 6);
}

// ---- calls ----

TEST(GentleManCalls, AnswersCallOffers)
{
    struct Case {
        const char* name;
        const char* hand;
        const char* prompt;
        const char* answer;
    } cases[] = {
        { "ron always", "1m2m3m4m5m6m7m8m9m5s5s3p4p", "7 naki? 5p ron pon no", "ron" },
        // Kan is asked first and refused, so the tile is never ponned.
        { "kan before pon", "1m2m3m4p5p6p7s8s9s1z1z1z5z", "7 naki? 1z kan pon no", "no" },
        // Prevalent wind, not top, no repeats, two from ready, no dora: no.
        { "wind pon, two away", "1z1z1m2m3m4p5p6p8s9s3s7z6z", "7 naki? 1z pon no", "no" },
        { "wind pon, one away", "1z1z1m2m3m4p5p6p8s9s3s4s7z", "7 naki? 1z pon no", "pon 1z1z" },
        // A number tile toward a dragon triplet; a dragon pair is not enough.
        { "number pon, dragon triplet", "5z5z5z3m3m1p2p7s8s9m2z4z6s", "7 naki? 3m pon no", "pon 3m3m" },
        { "number pon, dragon pair", "5z5z3m3m1p2p7s8s9m2z4z6s6s", "7 naki? 3m pon no", "no" },
        { "chi, dragon triplet", "5z5z5z3m4m1p2p7s8s9m2z4z6s", "7 naki? 5m chi no", "chi 3m4m" },
        { "chi without", "5z5z3m4m1p2p7s8s9m2z4z6s6s", "7 naki? 5m chi no", "no" },
    };
    for (const auto& c : cases) {
        Gentle g;
        g.table.deal(c.hand);
        g.standings(25000, 30000, 20000, 25000);
        EXPECT_EQ(said(g.bot.answerCall(line(c.prompt))), c.answer) << c.name;
    }
}

TEST(GentleManCalls, ModeFlags)
{
    Gentle g;
    g.table.deal("3m4m6m7m1p2p3p5s6s7s2z2z9p");
    g.standings(25000, 30000, 20000, 25000);
    g.bot.setMode(AIBot::kNeverAct);
    EXPECT_EQ(said(g.bot.answerCall(line("7 naki? 5m ron chi no"))), "no");
    g.bot.setMode(AIBot::kAlwaysAct);
    // Forced: of the three ways to chi, the one that leaves the best hand;
    // 3m4m and 6m7m tie and the later one is taken.
    EXPECT_EQ(said(g.bot.answerCall(line("7 naki? 5m chi no"))), "chi 6m7m");
    EXPECT_EQ(said(g.bot.answerCall(line("7 naki? 2z kan pon no"))), "no") << "no kan candidate";
    g.bot.setMode(0);
    EXPECT_EQ(said(g.bot.answerCall(line("7 naki? 5m chi no"))), "no") << "no value triplet";
}

TEST(GentleManCalls, CandidateChoiceNeverEmptyUnlessNothingOffered)
{
    Gentle g;
    g.table.deal("3m4m6m7m1p2p3p5s6s7s2z2z9p");
    // Chi on 5m: 3m4m leaves 6m7m (ready), 4m6m leaves nothing of the two.
    // Neither leaves the hand at or above its value, and the better one is
    // taken whether listed first or last.
    tov::mj::TilesList two;
    two.addUnique(tov::mj::Tiles("3m4m"));
    two.addUnique(tov::mj::Tiles("4m6m"));
    EXPECT_EQ(g.bot.chooseCandidate(two, 0).toString(), "3m4m");
    tov::mj::TilesList reversed;
    reversed.addUnique(tov::mj::Tiles("4m6m"));
    reversed.addUnique(tov::mj::Tiles("3m4m"));
    EXPECT_EQ(g.bot.chooseCandidate(reversed, 0).toString(), "3m4m");
    EXPECT_TRUE(g.bot.chooseCandidate(tov::mj::TilesList(), 0).empty());
}

TEST(GentleManCalls, ConcealedKanOfASimpleWithANeighbour)
{
    Gentle g;
    g.table.deal("5m5m5m5m6m1p2p3p7s8s9s1z1z", "9p");
    g.standings(25000, 30000, 20000, 25000);
    EXPECT_EQ(said(g.bot.decideAnkan(tile("5m"))), "no");
    g.standings(10000, 30000, 20000, 25000); // last
    EXPECT_EQ(said(g.bot.decideAnkan(tile("5m"))), "ankan 5m5m5m5m");
    g.standings(30000, 25000, 20000, 25000); // top
    EXPECT_EQ(said(g.bot.decideAnkan(tile("5m"))), "no");
    // Honours have no neighbours.
    g.table.deal("1z1z1z1z6m1p2p3p7s8s9s5m5m", "9p");
    g.standings(25000, 30000, 20000, 25000);
    EXPECT_EQ(said(g.bot.decideAnkan(tile("1z"))), "ankan 1z1z1z1z");
}

TEST(GentleManCalls, AddedKanOnlyWithoutRiichiOrDefence)
{
    Gentle g;
    g.table.deal("1z1z6m1p2p3p7s8s9s5m5m4p4p");
    ASSERT_TRUE(g.table.own()->openMeld("(1z1z)", tile("1z")));
    g.table.own()->draw(tile("1z"), false);
    EXPECT_EQ(said(g.bot.decideKakan(tile("1z"))), "kakan 1z");
    EXPECT_EQ(said(g.bot.decideKakan(tile("6m"))), "no");
    g.feed("0 richi B0 -1000");
    EXPECT_EQ(said(g.bot.decideKakan(tile("1z"))), "no");
}

} // namespace
