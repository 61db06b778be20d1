/*
 * Checks the tile records and the free functions that hand them out, with record pointers as the
 * common currency. Most tests get a tile from `parseTile` or `getTile` and compare addresses,
 * which works because a face has a single record. The later tests run over a list built by
 * `faceRecords`, add the unknown tile and sometimes null, and hold codes, ordering and kind facts
 * against what the records themselves answer. No test changes a record, so the tests can run in
 * any order.
 */
#include "tov/mj/Tile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tov::mj;

namespace {

// Every record of a face, plain and red.
std::vector<const Tile*> faceRecords()
{
    std::vector<const Tile*> records;
    for (int suit = Tile::kCharacters; suit <= Tile::kHonors; ++suit) {
        // Honours stop at 7, so `getTile` gives null for 8 and 9 of that suit and the check below
        // drops them. That leaves 3 * 9 + 7 = 34 kinds, or 68 records with the reds.
        for (int number = 1; number <= 9; ++number) {
            for (bool red : { false, true }) {
                if (const Tile* t = getTile(suit, number, red)) {
                    records.push_back(t);
                }
            }
        }
    }
    return records;
}

} // namespace

TEST(Tile, ParsesNotation)
{
    struct Case {
        const char* text;
        int suit; // -1: no tile
        int number;
        bool red;
    };
    // The case of the suit letter carries the red flag: "5m" is plain and "5M" red. The unknown
    // tile is accepted in lower case only, so both mixed spellings of "xx" must fail.
    const Case cases[] = {
        { "5m", 0, 5, false },
        { "5M", 0, 5, true },
        { "1p", 1, 1, false },
        { "9s", 2, 9, false },
        { "7z", 3, 7, false },
        { "3Z", 3, 3, true },
        { "xx", 5, 0, false },
        { "5m9p", 0, 5, false }, // only the first two characters count
        { "xX", -1, 0, false },
        { "Xx", -1, 0, false },
        { "0m", -1, 0, false },
        { "8z", -1, 0, false },
        { "9z", -1, 0, false },
        { "5q", -1, 0, false },
        { "Am", -1, 0, false },
        { ":m", -1, 0, false },
        { "5", -1, 0, false },
        { "", -1, 0, false },
    };
    for (const Case& c : cases) {
        const Tile* tile = parseTile(c.text);
        EXPECT_EQ(parseTile(std::string(c.text)), tile) << c.text;
        // Rejected texts leave the loop here, before the checks below dereference the pointer.
        if (c.suit < 0) {
            EXPECT_EQ(tile, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(tile, nullptr) << c.text;
        EXPECT_EQ(tile->suit(), c.suit) << c.text;
        EXPECT_EQ(tile->number(), c.number) << c.text;
        EXPECT_EQ(tile->isRed(), c.red) << c.text;
        // The record holds just its own two characters, so "5m9p" has to be cut to "5m" before
        // comparing.
        EXPECT_EQ(std::string(tile->text()), std::string(c.text).substr(0, 2));
    }
    EXPECT_EQ(parseTile(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(parseTile("xx"), unknownTile());
    EXPECT_TRUE(unknownTile()->isUnknown());
}

TEST(Tile, OneRecordPerFace)
{
    const Tile* plain = parseTile("5m");
    const Tile* red = parseTile("5M");
    EXPECT_EQ(plain, getTile(0, 5, false));
    EXPECT_EQ(red, getTile(0, 5, true));
    EXPECT_NE(plain, red);
    // `sameKind` ignores redness and `isSame` does not; the second argument of `equals` chooses
    // between the two behaviours.
    EXPECT_TRUE(plain->sameKind(red));
    EXPECT_FALSE(plain->isSame(red));
    EXPECT_TRUE(plain->equals(red, false));
    EXPECT_FALSE(plain->equals(red, true));
    EXPECT_FALSE(plain->sameKind(nullptr));
    EXPECT_EQ(plain->red(), red);
    EXPECT_EQ(red->plain(), plain);
    EXPECT_EQ(unknownTile()->red(), nullptr);
    EXPECT_EQ(unknownTile()->plain(), nullptr);

    // Every suit and number has a red record, and every record its own text.
    std::set<std::string> texts;
    for (int suit = 0; suit < 4; ++suit) {
        for (int number = 1; number <= (suit == 3 ? 7 : 9); ++number) {
            for (bool r : { false, true }) {
                const Tile* t = getTile(suit, number, r);
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(parseTile(t->c_str()), t);
                texts.insert(std::string(t->text()));
            }
        }
    }
    // The set drops repeats, so two records sharing a text would bring the size below 34 * 2 = 68.
    EXPECT_EQ(texts.size(), 68u);
    EXPECT_EQ(getTile(3, 8, false), nullptr);
    // Suit 5 with number 0 is what the unknown tile reports, yet `getTile` does not hand it out;
    // it comes from `unknownTile` or from parsing "xx".
    EXPECT_EQ(getTile(5, 0, false), nullptr);
    EXPECT_EQ(getTile(0, 10, false), nullptr);
    EXPECT_EQ(getTile(-1, 1, false), nullptr);
}

TEST(Tile, Queries)
{
    EXPECT_TRUE(parseTile("1z")->isHonor());
    EXPECT_FALSE(parseTile("1z")->isDragon());
    EXPECT_TRUE(parseTile("5z")->isDragon());
    EXPECT_TRUE(parseTile("9m")->isTerminalOrHonor());
    EXPECT_TRUE(parseTile("4z")->isTerminalOrHonor());
    EXPECT_FALSE(parseTile("2m")->isTerminalOrHonor());
    for (const char* green : { "2s", "3s", "4s", "6s", "8s", "6z", "6S" }) {
        EXPECT_TRUE(parseTile(green)->isGreen()) << green;
    }
    for (const char* other : { "1s", "5s", "7s", "9s", "2m", "5z", "7z" }) {
        EXPECT_FALSE(parseTile(other)->isGreen()) << other;
    }
    EXPECT_FALSE(unknownTile()->isHonor());
}

TEST(Tile, NextStaysInsideTheSuit)
{
    EXPECT_EQ(parseTile("9m")->next(1), nullptr);
    EXPECT_EQ(parseTile("1m")->next(-1), nullptr);
    EXPECT_EQ(parseTile("2p")->next(-1), parseTile("1p"));
    EXPECT_EQ(parseTile("7s")->next(2), parseTile("9s"));
    EXPECT_EQ(parseTile("4M")->next(1), parseTile("5m")); // always the plain record
    EXPECT_EQ(parseTile("5M")->next(0), parseTile("5m"));
    // Honours have numbers but no neighbours: even 3z, with 2z and 4z beside it, gives null both
    // ways.
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(getTile(3, n, false)->next(1), nullptr);
        EXPECT_EQ(getTile(3, n, false)->next(-1), nullptr);
    }
    EXPECT_EQ(unknownTile()->next(1), nullptr);
}

TEST(Tile, Order)
{
    EXPECT_TRUE(tileLess(parseTile("9m"), parseTile("1p")));
    EXPECT_TRUE(tileLess(parseTile("1s"), parseTile("2s")));
    EXPECT_TRUE(tileLess(parseTile("5m"), parseTile("5M")));
    EXPECT_FALSE(tileLess(parseTile("5M"), parseTile("5m")));
    EXPECT_FALSE(tileLess(parseTile("5m"), parseTile("5m")));
    EXPECT_TRUE(tileLess(parseTile("7z"), unknownTile()));
    // The unknown tile sorts after the last honour and null after everything. Nothing is less than
    // itself, null included, as a strict ordering for sorting requires.
    EXPECT_TRUE(tileLess(unknownTile(), nullptr));
    EXPECT_FALSE(tileLess(nullptr, nullptr));
}

TEST(Tile, CodesNameEveryRecordAndSortInTileOrder)
{
    // Lists keep a record by its code: each record has its own code, the code
    // gives the record back, and codes order as the records do.
    std::vector<const Tile*> records = faceRecords();
    records.push_back(unknownTile());
    // Null has a code too and must come back from it as null.
    records.push_back(nullptr);
    for (const Tile* a : records) {
        EXPECT_EQ(tileOfCode(tileCode(a)), a) << (a ? a->text() : "none");
        if (a != nullptr) {
            EXPECT_EQ(kindRecord(a->kind(), a->isRed()), a) << a->text();
        }
        // Compares all 70 * 70 ordered pairs, each record with itself included, so equal codes and
        // both directions are covered.
        for (const Tile* b : records) {
            EXPECT_EQ(tileLess(a, b), tileCode(a) < tileCode(b))
                << (a ? a->text() : "none") << " " << (b ? b->text() : "none");
        }
    }
}

TEST(Tile, KindFactsAnswerAsTheRecords)
{
    std::vector<const Tile*> records = faceRecords();
    records.push_back(unknownTile());
    // Guards the loop below: a list that came out short would otherwise pass while checking less.
    ASSERT_EQ(records.size(), 1u + 2 * 34);
    for (const Tile* t : records) {
        // A plain tile and its red share a kind, so the same facts must fit both records.
        const KindFacts facts = kindFacts(t->kind());
        EXPECT_EQ(facts.suit, t->suit()) << t->text();
        EXPECT_EQ(facts.number, t->number()) << t->text();
        EXPECT_EQ(facts.honour, t->isHonor()) << t->text();
        EXPECT_EQ(facts.terminalOrHonour, t->isTerminalOrHonor()) << t->text();
        EXPECT_EQ(facts.green, t->isGreen()) << t->text();
    }
}
