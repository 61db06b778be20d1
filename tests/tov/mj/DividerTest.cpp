/*
 * Checks the search that splits a hand into a pair, groups and two-tile shapes, by listing the
 * leaves it reaches. The stages are joined by the hooks: a chosen pair starts divideMelds, and a
 * finished group stage may start dividePartials, so one call from a test walks the tree depth
 * first. All branches share one working division and undo their steps, so a hook must copy out
 * what it wants to keep. A test calls reset first, which loads and sorts the tiles and clears the
 * stop flag.
 */
#include "tov/mj/Divider.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tov::mj;

namespace {

// Writes every leaf of the group stage as "pair|groups|unplaced" and, when
// asked, goes on into the partial stage and writes its leaves too.
class RecordingDivider : public Divider {
public:
    std::vector<std::string> meldLeaves;
    std::vector<std::string> partialLeaves;
    std::vector<std::string> pairs;
    bool intoPartials = false;
    // A negative value sets no limit; otherwise the search is told to stop once this many group
    // leaves are recorded.
    int stopAfterLeaves = -1;

    using Divider::divideMelds;

protected:
    // The pair is already out of the unplaced tiles here, so starting at index 0 searches all the
    // rest of the hand under this pair.
    void onPairChosen() override
    {
        pairs.push_back(pair().toString());
        divideMelds(0);
    }
    void onMeldsDone() override
    {
        meldLeaves.push_back(describe());
        if (intoPartials) {
            dividePartials(0);
        }
        // Tested after the leaf is stored and its partial stage has run, so a limit of 1 still
        // records one full leaf.
        if (stopAfterLeaves >= 0 && static_cast<int>(meldLeaves.size()) >= stopAfterLeaves) {
            requestStop();
        }
    }
    void onPartialsDone() override
    {
        std::string text = describe() + "|";
        for (const PartialShape& shape : partials()) {
            text += shape.tiles.toString() + " ";
        }
        partialLeaves.push_back(text);
    }

private:
    // Empty parts keep their bars and each group is followed by a space, so "|1m1m1m |2m3m" reads
    // as no pair, one triplet and two tiles left over.
    std::string describe() const
    {
        std::string text = pair().toString() + "|";
        for (const Mentsu& group : melds()) {
            text += group.tiles().toString() + " ";
        }
        return text + "|" + tiles().toString();
    }
};

} // namespace

TEST(Divider, GroupStagePlacesTripletAndSequenceInTurn)
{
    RecordingDivider divider;
    divider.reset(Tiles("3m1m2m1m1m"));
    EXPECT_EQ(divider.tiles().toString(), "1m1m1m2m3m");
    divider.divideMelds(0);
    // The triplet is tried before the sequence. The untouched hand is not a leaf, because a group
    // could still be placed in it.
    EXPECT_EQ(divider.meldLeaves, (std::vector<std::string> { "|1m1m1m |2m3m", "|1m2m3m |1m1m" }));
    // Every branch put its tiles back in order.
    EXPECT_EQ(divider.tiles().toString(), "1m1m1m2m3m");
    EXPECT_TRUE(divider.melds().empty());
}

TEST(Divider, LeavesKeepSkippedTilesUnplaced)
{
    RecordingDivider divider;
    divider.reset(Tiles("1m2m3m4m5m6m"));
    // The last leaf leaves 1m2m3m unplaced though it is a sequence: the search only moves right,
    // so a division into both groups is found once, from its lower group, and not again in the
    // other order.
    divider.divideMelds(0);
    // 2m3m4m alone leaves 1m left of the index, so no group can start there.
    EXPECT_EQ(divider.meldLeaves,
        (std::vector<std::string> {
            "|1m2m3m 4m5m6m |",
            "|2m3m4m |1m5m6m",
            "|3m4m5m |1m2m6m",
            "|4m5m6m |1m2m3m",
        }));
}

TEST(Divider, PairStageTakesPlainTilesFirst)
{
    RecordingDivider divider;
    divider.reset(Tiles("5M5m5m7z7z9s"));
    divider.dividePairs();
    // Each kind gives one pair even with three copies, so 5m5M is not listed beside 5m5m. The red
    // five stays behind and completes the triplet under 7z7z.
    EXPECT_EQ(divider.pairs, (std::vector<std::string> { "5m5m", "7z7z" }));
    EXPECT_EQ(divider.meldLeaves, (std::vector<std::string> { "5m5m||5M9s7z7z", "7z7z|5m5m5M |9s" }));
    EXPECT_FALSE(divider.hasPair());
    EXPECT_EQ(divider.tiles().toString(), "5m5m5M9s7z7z");
}

TEST(Divider, PartialStageShapesInOrder)
{
    RecordingDivider divider;
    divider.intoPartials = true;
    divider.reset(Tiles("1p1p2p4p"));
    divider.divideMelds(0);
    // The shapes come after a third bar. Two 1p could each start 1p2p, yet that shape is listed
    // once, since equal tiles would only repeat the same division.
    EXPECT_EQ(divider.partialLeaves,
        (std::vector<std::string> {
            "|||1p1p 2p4p ", "||1p4p|1p2p ",
            "||1p1p|2p4p ", // the pair shape left of the index stays unplaced
        }));
}

TEST(Divider, HonoursAndLoneTilesReachOneLeaf)
{
    RecordingDivider divider;
    divider.intoPartials = true;
    divider.reset(Tiles("1z2z3z9m1p"));
    // No kind occurs twice, so this call reaches no hook; the direct divideMelds call below is
    // what gives the leaf without a pair.
    divider.dividePairs();
    divider.divideMelds(0);
    EXPECT_EQ(divider.pairs.size(), 0u);
    EXPECT_EQ(divider.meldLeaves, (std::vector<std::string> { "||9m1p1z2z3z" }));
    EXPECT_EQ(divider.partialLeaves, (std::vector<std::string> { "||9m1p1z2z3z|" }));
}

TEST(Divider, StopFlagEndsTheEnumeration)
{
    RecordingDivider divider;
    divider.stopAfterLeaves = 1;
    // Four kinds could be the pair here, so a single recorded pair and leaf show that the stop
    // ends the pair stage as well as the group stage.
    divider.reset(Tiles("1m1m1m2m2m2m3m3m3m4m4m"));
    divider.dividePairs();
    EXPECT_EQ(divider.meldLeaves.size(), 1u);
    EXPECT_EQ(divider.pairs.size(), 1u);
    EXPECT_EQ(divider.stopFlags() & Divider::kStopFlag, Divider::kStopFlag);
    divider.divideMelds(0); // stays stopped until the next reset
    EXPECT_EQ(divider.meldLeaves.size(), 1u);
    divider.reset(Tiles("1m1m1m"));
    EXPECT_EQ(divider.stopFlags(), 0u);
}

TEST(Divider, CountInDivisionCoversEveryPlace)
{
    struct Probe : Divider {
        std::vector<int> counts;
        void onPairChosen() override { divideMelds(0); }
        void onMeldsDone() override { dividePartials(0); }
        void onPartialsDone() override
        {
            // Count the kind by hand over every place the division keeps tiles.
            const Tile* five = parseTile("5m");
            int n = tiles().count(five) + pair().count(five);
            for (const Mentsu& g : melds()) {
                n += g.tiles().count(five);
            }
            for (const PartialShape& s : partials()) {
                n += s.tiles.count(five);
            }
            // Tiles only move between the four places, so the divider's own count has to match
            // this sum at every leaf, whichever branch led there.
            EXPECT_EQ(countInDivision(five), n);
            counts.push_back(n);
        }
    } probe;
    probe.reset(Tiles("3m4m5m5M5m6m7m5m"));
    // This call covers the divisions with a pair and the next one those without.
    probe.dividePairs();
    probe.divideMelds(0);
    // The comparison sits inside a hook, so without this check the test would pass even if no leaf
    // were reached.
    EXPECT_GT(probe.counts.size(), 3u);
    EXPECT_EQ(probe.countInDivision(nullptr), 0);
    EXPECT_EQ(probe.countInDivision(parseTile("9p")), 0);
}

TEST(Divider, ResetLeavesOutMissingTiles)
{
    RecordingDivider divider;
    divider.reset(Tiles("5Mxx3m").plainCopy());
    EXPECT_EQ(divider.tiles().toString(), "3m5m");
    divider.divideMelds(0);
    EXPECT_EQ(divider.meldLeaves.size(), 1u);
}

// The unplaced list is sorted by counting each kind's records; it must be the
// order a sort by tile order gives, red records after plain ones, for hands
// with reds, hidden and missing tiles alike.
TEST(Divider, ResetSortsInTileOrder)
{
    std::vector<const Tile*> pool;
    for (int suit = Tile::kCharacters; suit <= Tile::kHonors; ++suit) {
        for (int number = 1; number <= (suit == Tile::kHonors ? 7 : 9); ++number) {
            pool.push_back(getTile(suit, number, false));
            if (number == 5 && suit != Tile::kHonors) {
                pool.push_back(getTile(suit, number, true));
            }
        }
    }
    pool.push_back(parseTile("xx"));
    pool.push_back(nullptr);
    // A fixed seed, used with plain remainders, gives the same hands on every run, so a failure
    // can be repeated.
    std::mt19937 random(5150u);
    RecordingDivider divider;
    for (int trial = 0; trial < 3000; ++trial) {
        Tiles hand;
        // Sizes run from 0 to 18, so the empty hand is covered. Tiles are drawn with replacement,
        // so a kind may occur more than four times.
        const std::size_t size = random() % 19;
        for (std::size_t i = 0; i < size; ++i) {
            hand.add(pool[random() % pool.size()]);
        }
        // Null entries are dropped before sorting because reset leaves them out, while the hidden
        // tile stays in.
        Tiles expected;
        for (const Tile* t : hand) {
            if (t != nullptr) {
                expected.add(t);
            }
        }
        expected.sort();
        divider.reset(hand);
        ASSERT_EQ(divider.tiles().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(divider.get(i), expected[i]) << hand.toString();
        }
    }
}

namespace {

// Regression: per-kind counts were 8 bits wide and wrapped past 127 copies.
TEST(Divider, CountsManyCopiesOfAKindWithoutWrapping)
{
    Tiles many;
    for (int i = 0; i < 300; ++i) {
        many.add(parseTile("1m"));
    }
    RecordingDivider divider;
    divider.reset(many);
    // In 8 bits a count of 300 would read as 300 - 256 = 44.
    EXPECT_EQ(divider.countInDivision(parseTile("1m")), 300);
    EXPECT_EQ(divider.size(), 300u);
}

} // namespace
