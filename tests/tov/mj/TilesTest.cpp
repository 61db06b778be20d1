/*
 * Checks the tile list: its text form, multiset operations, ordering, storage and iteration, and
 * the choice of k-tile combinations from it. Tiles are written as two-character groups and results
 * are mostly read back through toString, so parsing and printing carry nearly every check. Single
 * records are compared by address, which works because parseTile and getTile hand out the same
 * pointer for the same tile. Combinations and sorting are also compared with plain models, an
 * ordered recursion and std::stable_sort, over many inputs.
 */
#include "tov/mj/Tiles.h"
#include "tov/mj/TilesList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace tov::mj;

namespace {

const Tile* t(const char* text)
{
    return parseTile(text);
}

std::string listText(const TilesList& list)
{
    std::string text;
    for (const Tiles& entry : list) {
        text += (text.empty() ? "" : " ") + entry.toString();
    }
    return text;
}

} // namespace

TEST(Tiles, ConstructFromText)
{
    EXPECT_EQ(Tiles("1m2m3m4m5m6m7m8m9m").size(), 9u);
    EXPECT_EQ(Tiles("5M5mxx").toString(), "5M5mxx");
    // Groups that are not tiles never enter the list.
    EXPECT_EQ(Tiles("1m0m2p8z3s").toString(), "1m2p3s");
    // A last character without its partner is dropped: "1m2" keeps only 1m.
    EXPECT_EQ(Tiles("1m2").toString(), "1m");
    EXPECT_TRUE(Tiles("").empty());
}

TEST(Tiles, ParseAppendStopsAtFirstNonTile)
{
    Tiles tiles("9s");
    std::string text = "1m2m(3p";
    // The result is the number of characters consumed, not tiles: 1m and 2m take 4, and "(" ends
    // the parse with the earlier 9s kept.
    EXPECT_EQ(tiles.parseAppend(text), 4u);
    EXPECT_EQ(tiles.toString(), "9s1m2m");
    EXPECT_EQ(tiles.parseAppend("3p4"), 2u);
    EXPECT_EQ(tiles.parseAppend(""), 0u);
    EXPECT_EQ(tiles.toString(), "9s1m2m3p");
}

TEST(Tiles, CountContainsRemove)
{
    Tiles tiles("5m5M5m1z");
    // Counting is by kind unless exact is asked for, so 5M counts as a 5m: three by kind, split
    // into two plain and one red.
    EXPECT_EQ(tiles.count(t("5m")), 3);
    EXPECT_EQ(tiles.count(t("5m"), true), 2);
    EXPECT_EQ(tiles.count(t("5M"), true), 1);
    EXPECT_EQ(tiles.count(nullptr), 0);
    EXPECT_TRUE(tiles.contains(t("5M")));
    EXPECT_TRUE(tiles.containsExact(t("5M")));
    EXPECT_FALSE(tiles.containsExact(t("1Z")));
    EXPECT_FALSE(tiles.hasUnknown());
    EXPECT_TRUE(tiles.hasTerminalOrHonor());
    EXPECT_FALSE(Tiles("2m3p").hasTerminalOrHonor());
    EXPECT_TRUE(Tiles("2mxx").hasUnknown());

    // A failed removal returns null and must leave the list as it was.
    EXPECT_EQ(tiles.remove(t("9p")), nullptr);
    EXPECT_EQ(tiles.remove(nullptr), nullptr);
    EXPECT_EQ(tiles.toString(), "5m5M5m1z");
    // By kind the first entry of the kind goes, and that record is returned.
    Tiles byKind("5M5m");
    EXPECT_EQ(byKind.remove(t("5m")), t("5M"));
    EXPECT_EQ(byKind.toString(), "5m");
    EXPECT_EQ(tiles.remove(t("5m"), true), t("5m"));
    EXPECT_EQ(tiles.toString(), "5M5m1z");

    Tiles rest("1m1m2m3m");
    // Each entry of the argument takes out at most one match. Two of the three 1m and the 3m find
    // one; 9m and the third 1m are passed over.
    rest.removeAll(Tiles("1m9m3m1m1m"));
    EXPECT_EQ(rest.toString(), "2m");
    Tiles self("1m2m");
    // The argument is the list being emptied, so removal must cope with its source shrinking
    // underneath it.
    self.removeAll(self);
    EXPECT_TRUE(self.empty());
}

TEST(Tiles, MultisetInclusionAndEquality)
{
    struct Case {
        const char* a;
        const char* b;
        bool exact;
        bool containsAll;
        bool same;
    };
    // Order never matters but multiplicity does: 1m2m lacks the second 2m of 1m2m2m. The 5m/5M
    // pair appears twice to show that only the exact flag changes its result.
    const Case cases[] = {
        { "1m1m2m", "1m2m1m", true, true, true },
        { "1m2m", "1m2m2m", true, false, false },
        { "1m2m2m", "1m2m", true, true, false },
        { "5m6m", "5M6m", true, false, false },
        { "5m6m", "5M6m", false, true, true },
        { "1m", "", true, true, false },
        { "", "", true, true, true },
    };
    for (const Case& c : cases) {
        Tiles a(c.a), b(c.b);
        EXPECT_EQ(a.containsAll(b, c.exact), c.containsAll) << c.a << " / " << c.b;
        EXPECT_EQ(a.sameTiles(b, c.exact), c.same) << c.a << " / " << c.b;
    }
}

TEST(Tiles, SortingAndUniqueness)
{
    Tiles tiles("5M5m1z9s");
    tiles.sort();
    EXPECT_EQ(tiles.toString(), "5m5M9s1z");
    EXPECT_EQ(Tiles("xx7z1m").unique().toString(), "1m7zxx");
    // Of one kind the plain record survives, even when the red one came first; a red record stays
    // only if no plain one is present, as in the next line.
    EXPECT_EQ(Tiles("5M5m5m").unique().toString(), "5m");
    EXPECT_EQ(Tiles("5M5M").unique().toString(), "5M");
    EXPECT_EQ(Tiles("5M5m5m5M2p").uniqueExact().toString(), "5m5M2p");

    Tiles kinds("3p5M1m5m3p");
    kinds.sortUniqueKind();
    EXPECT_EQ(kinds.toString(), "1m5m3p");
    Tiles exact("3p5M1m5m3p5M");
    exact.sortUniqueExact();
    EXPECT_EQ(exact.toString(), "1m5m5M3p");

    // Entries keep their positions, so a tile without a plain record leaves a null in its place
    // instead of shortening the list.
    Tiles plain = Tiles("5M5p3Zxx").plainCopy();
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0], t("5m"));
    EXPECT_EQ(plain[2], t("3z"));
    EXPECT_EQ(plain[3], nullptr); // the hidden tile has no plain record
}

TEST(Tiles, LongListsSpillAndCopy)
{
    Tiles wall;
    // Forty entries are past the inline size, so copy and move are tried on spilled storage. Only
    // nine different tiles occur, because i % 9 also fixes i % 3.
    for (int i = 0; i < 40; ++i) {
        wall.add(getTile(i % 3, i % 9 + 1, false));
    }
    Tiles copy(wall);
    Tiles moved(std::move(wall));
    EXPECT_EQ(copy.size(), 40u);
    EXPECT_EQ(moved.toString(), copy.toString());
    Tiles small("1m2m");
    // Assignment goes both ways: a two-tile list takes forty entries, then the long list takes
    // one.
    small = copy;
    EXPECT_EQ(small.toString(), copy.toString());
    small = Tiles("3p");
    EXPECT_EQ(small.toString(), "3p");
    // Source and target are the same list; the append must stop after the original entry and give
    // two, not chase its own growth.
    small.append(small);
    EXPECT_EQ(small.toString(), "3p3p");
    moved.insertAt(0, t("7z"));
    EXPECT_EQ(moved[0], t("7z"));
    EXPECT_EQ(moved.removeAt(0), t("7z"));
    EXPECT_EQ(moved.removeAt(100), nullptr);
    EXPECT_EQ(moved.toString(), copy.toString());
}

TEST(Tiles, ReadsAsRecordPointersThroughStandardAlgorithms)
{
    Tiles hand("1m5M5m9p7zxx");
    // A null is stored as an entry of its own, which makes seven entries from six written groups.
    hand.add(nullptr);
    const std::vector<const Tile*> copied(hand.begin(), hand.end());
    ASSERT_EQ(copied.size(), 7u);
    EXPECT_EQ(copied[1], t("5M"));
    EXPECT_EQ(copied[5], unknownTile());
    EXPECT_EQ(copied[6], nullptr);
    EXPECT_EQ(hand.end() - hand.begin(), 7);
    EXPECT_EQ(hand.begin()[3], t("9p"));
    EXPECT_EQ(*(hand.end() - 1), nullptr);
    // std::count compares addresses, so the 5M beside it is not counted, unlike Tiles::count by
    // kind.
    EXPECT_EQ(std::count(hand.begin(), hand.end(), t("5m")), 1);
    EXPECT_EQ(std::find(hand.begin(), hand.end(), t("7z")) - hand.begin(), 4);
    const std::vector<const Tile*> reversed(
        std::make_reverse_iterator(hand.end()), std::make_reverse_iterator(hand.begin()));
    EXPECT_EQ(reversed.front(), nullptr);
    EXPECT_EQ(reversed.back(), t("1m"));
    EXPECT_TRUE(hand.hasUnknown());
    EXPECT_FALSE(Tiles("1m2m").hasUnknown());

    hand.sort();
    EXPECT_EQ(hand.toString(), "1m5m5M9p7zxx");
    EXPECT_EQ(hand[6], nullptr); // a missing entry sorts last
    // tileLess must give null and hidden entries a consistent place, or the standard algorithms
    // could not be used on such a list.
    EXPECT_TRUE(std::is_sorted(hand.begin(), hand.end(), tileLess));
    EXPECT_EQ(*std::lower_bound(hand.begin(), hand.end(), t("9p"), tileLess), t("9p"));
}

TEST(TilesList, AddUniqueUsesExactRecords)
{
    TilesList list;
    EXPECT_TRUE(list.addUnique(Tiles("4m6m")));
    // 6m4m is the same multiset as 4m6m and is refused, while 4m5M and 4m5m differ by record and
    // both stay.
    EXPECT_FALSE(list.addUnique(Tiles("6m4m")));
    EXPECT_TRUE(list.addUnique(Tiles("4m5M")));
    EXPECT_TRUE(list.addUnique(Tiles("4m5m")));
    EXPECT_EQ(listText(list), "4m6m 4m5M 4m5m");
    // Tiles come out in order of first appearance, with 5M and 5m kept apart.
    EXPECT_EQ(list.distinctTiles().toString(), "4m6m5M5m");
}

namespace {

// The selection recursion as first stated: every ordered pick of positions.
void orderedSelections(const Tiles& tiles, int k, Tiles& prefix, TilesList& out)
{
    // Reached only after k picks. With k above the list size the loop runs out of tiles first and
    // nothing is added.
    if (k == 0) {
        // Picking positions 0,1 and 1,0 gives the same tiles; addUnique keeps the first, which
        // also fixes the order of the results.
        out.addUnique(prefix);
        return;
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Each pick works on its own copy, so a position is used once per selection, while prefix
        // is shared and must be undone after the call.
        Tiles rest(tiles);
        rest.removeAt(i);
        prefix.add(tiles[i]);
        orderedSelections(rest, k - 1, prefix, out);
        prefix.removeAt(prefix.size() - 1);
    }
}

} // namespace

TEST(TilesList, CombinationsMatchOrderedSelections)
{
    EXPECT_EQ(listText(TilesList::combinations(Tiles("5m5m5M"), 3)), "5m5m5M");
    // Three pairs of positions exist, but two of them hold 5m and 5M, so two results remain.
    EXPECT_EQ(listText(TilesList::combinations(Tiles("5m5m5M"), 2)), "5m5m 5m5M");
    EXPECT_TRUE(TilesList::combinations(Tiles("5m5m"), 3).empty());
    EXPECT_TRUE(TilesList::combinations(Tiles("5m"), -1).empty());

    const char* inputs[] = { "9s9s9s9s", "5m5M5m5M", "5M5m5m5m", "1m2m1m3m", "5m5M5m", "2p2p2P2P2p" };
    for (const char* input : inputs) {
        Tiles tiles(input);
        for (int k = 0; k <= static_cast<int>(tiles.size()); ++k) {
            TilesList expected;
            Tiles prefix;
            orderedSelections(tiles, k, prefix, expected);
            // Comparing the joined text demands the same order of entries as well as the same
            // entries.
            EXPECT_EQ(listText(TilesList::combinations(tiles, k)), listText(expected)) << input << " k=" << k;
        }
    }
}

TEST(Tiles, SortMatchesAFullSortOnShortAndLongLists)
{
    // Random lists of every length up to past the inline size, drawn from
    // every record with repeats (red, hidden and missing entries included).
    std::vector<const Tile*> records { nullptr, unknownTile() };
    for (int suit = Tile::kCharacters; suit <= Tile::kHonors; ++suit) {
        for (int number = 1; number <= 9; ++number) {
            for (bool red : { false, true }) {
                // getTile may return null or a record whose red flag differs from the request;
                // both are skipped so that no record is listed wrongly or twice.
                if (const Tile* t = getTile(suit, number, red); t != nullptr && t->isRed() == red) {
                    records.push_back(t);
                }
            }
        }
    }
    // A fixed seed gives the same lists on each run, so a reported trial number can be repeated.
    std::mt19937 random(31337u);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::size_t size = static_cast<std::size_t>(trial % 20);
        std::vector<const Tile*> expected;
        Tiles list;
        for (std::size_t i = 0; i < size; ++i) {
            // Every third trial draws from the first six records only, which forces many repeats.
            // Since 3 and 20 share no factor, each length from 0 to 19 meets both kinds of draw.
            const Tile* t = records[random() % (trial % 3 == 0 ? 6 : records.size())];
            expected.push_back(t);
            list.add(t);
        }
        std::stable_sort(expected.begin(), expected.end(), tileLess);
        list.sort();
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), list.begin(), list.end()))
            << "trial " << trial;
    }
}
