/*
 * Checks how tiles are classed as a sequence, triplet, quad, pair or none of these, and how much
 * fu they earn. Kind and base fu come from the tiles alone; a second constructor argument makes
 * the group a called one, and setWinning adds the winning tile and whether it came by ron, until
 * clearWinning takes it back. Two-tile shapes are checked in the same table style. The last test
 * compares the class of three tiles with a rule built from their next records.
 */
#include "tov/mj/Mentsu.h"
#include "tov/mj/PartialShape.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace tov::mj;

namespace {

const Tile* t(const char* text)
{
    return parseTile(text);
}

} // namespace

TEST(Mentsu, Classification)
{
    using Kind = Mentsu::Kind;
    struct Case {
        const char* tiles;
        Kind kind;
        int baseFu;
    };
    // The base fu is the value before concealment counts: 2 for a triplet of 2 to 8, 4 for ones,
    // nines and honours, and four times as much for a quad, so four 9s give 4 * 4 = 16.
    const Case cases[] = {
        { "4m5M6m", Kind::Sequence, 0 },
        { "6m4m5m", Kind::Sequence, 0 }, // sorted at construction
        { "5m5m5M", Kind::Triplet, 2 },
        { "1z1z1z", Kind::Triplet, 4 },
        { "9p9p9p", Kind::Triplet, 4 },
        { "2s2s2s2s", Kind::Quad, 8 },
        { "9s9s9s9S", Kind::Quad, 16 },
        { "3z3z", Kind::Pair, 0 },
        { "5M5m", Kind::Pair, 0 },
        { "1m2p3s", Kind::None, 0 },
        { "1z2z3z", Kind::None, 0 }, // honours never form sequences
        { "8m9m1p", Kind::None, 0 },
        { "1m2m", Kind::None, 0 },
        { "1m1m1m2m", Kind::None, 0 },
        { "", Kind::None, 0 },
    };
    for (const Case& c : cases) {
        Mentsu group { Tiles(c.tiles) };
        EXPECT_EQ(group.kind(), c.kind) << c.tiles;
        EXPECT_EQ(group.baseFu(), c.baseFu) << c.tiles;
    }
    EXPECT_EQ(Mentsu(Tiles("6m4m5M")).tiles().toString(), "4m5M6m");
    // A quad does not count as a triplet, so code that accepts either has to ask for both.
    EXPECT_FALSE(Mentsu(Tiles("2s2s2s2s")).isTriplet());
    EXPECT_TRUE(Mentsu(Tiles("2s2s2s2s")).isQuad());
}

TEST(Mentsu, Fu)
{
    Mentsu concealedHonours(Tiles("1z1z1z"));
    EXPECT_TRUE(concealedHonours.isConcealedTriplet());
    // Concealment doubles the base value, 4 * 2 = 8, and the called group below stays at 4. Quads
    // follow the same rule: 16 * 2 = 32 concealed, 8 for called simples.
    EXPECT_EQ(concealedHonours.fu(), 8);
    Mentsu calledHonours(Tiles("1z1z1z"), t("1z"));
    EXPECT_FALSE(calledHonours.isConcealed());
    EXPECT_EQ(calledHonours.fu(), 4);
    EXPECT_EQ(Mentsu(Tiles("9s9s9s9s")).fu(), 32);
    EXPECT_EQ(Mentsu(Tiles("4s4s4s4s"), t("4s")).fu(), 8);
    EXPECT_TRUE(Mentsu(Tiles("2m3m4m")).isZeroFu());

    // A triplet completed by ron scores as an open one.
    Mentsu ron(Tiles("5p5p5p"));
    ron.setWinning(t("5p"), true);
    EXPECT_FALSE(ron.isConcealedTriplet());
    EXPECT_EQ(ron.fu(), 2);
    // Clearing restores the concealed value of 2 * 2 = 4, so one group can be scored with one
    // winning tile after another.
    ron.clearWinning();
    EXPECT_TRUE(ron.isConcealedTriplet());
    EXPECT_EQ(ron.fu(), 4);
}

TEST(Mentsu, WaitFu)
{
    struct Case {
        const char* group;
        const char* winning;
        int waitFu;
    };
    // A wait earns 2 when just one kind could fill it. 7m completing 8m9m is such an edge, as
    // nothing follows 9, while 9p completing 7p8p earns 0 because 6p would have done too. A
    // finished triplet or quad earns nothing for its wait.
    const Case cases[] = {
        { "3m4m5m", "3m", 0 }, // two-sided, low end
        { "7m8m9m", "7m", 2 }, // edge 7 of 7-8-9
        { "1m2m3m", "3m", 2 }, // edge 3 of 1-2-3
        { "2m3m4m", "4m", 0 }, // two-sided, high end
        { "2m3m4m", "3m", 2 }, // closed
        { "4m5M6m", "5M", 2 },
        { "4m5M6m", "6m", 0 },
        { "1m2m3m", "1m", 0 },
        { "7p8p9p", "9p", 0 },
        { "6z6z", "6z", 2 }, // single wait
        { "6z6z6z", "6z", 0 },
        { "9s9s9s9s", "9s", 0 },
    };
    for (const Case& c : cases) {
        Mentsu group { Tiles(c.group) };
        // The flag is false for a tile that did not come by ron, so isRon stays false although a
        // winning tile is set.
        group.setWinning(t(c.winning), false);
        EXPECT_EQ(group.waitFu(), c.waitFu) << c.winning << " on " << c.group;
        EXPECT_FALSE(group.isRon());
    }
    Mentsu pair(Tiles("3p3p"));
    pair.setWinning(t("3p"), true);
    EXPECT_TRUE(pair.isRon());
    // A pair of simples has no base fu, so the 2 comes from the single wait alone and goes away
    // with the winning tile.
    EXPECT_EQ(pair.fu(), 2);
    pair.clearWinning();
    EXPECT_FALSE(pair.isRon());
    EXPECT_EQ(pair.fu(), 0);
}

TEST(Mentsu, AddKanExtendsOnlyATripletOfTheKind)
{
    Mentsu pon(Tiles("1z1z1z"), t("1z"));
    pon.addKan(t("1z"));
    EXPECT_TRUE(pon.isQuad());
    // The fourth tile turns the base from 4 into 16, so kind and fu must be worked out again and
    // not kept from construction.
    EXPECT_EQ(pon.baseFu(), 16);
    EXPECT_EQ(pon.tiles().size(), 4u);

    Mentsu simple(Tiles("5m5m5m"), t("5m"));
    // A red five extends plain ones because only the kind has to match. The group stays open, so
    // its fu is the undoubled 2 * 4 = 8.
    simple.addKan(t("5M"));
    EXPECT_TRUE(simple.isQuad());
    EXPECT_EQ(simple.fu(), 8);

    Mentsu sequence(Tiles("3m4m5m"), t("3m"));
    // The tile is part of the sequence, but only a triplet can grow, so the call leaves the group
    // as it was.
    sequence.addKan(t("3m"));
    EXPECT_TRUE(sequence.isSequence());
    EXPECT_EQ(sequence.tiles().size(), 3u);
    Mentsu wrongKind(Tiles("2p2p2p"), t("2p"));
    // Another kind or a null tile is ignored without an exception.
    wrongKind.addKan(t("3p"));
    wrongKind.addKan(nullptr);
    EXPECT_TRUE(wrongKind.isTriplet());
}

TEST(PartialShape, Shapes)
{
    struct Case {
        const char* tiles;
        const char* sorted;
        int shape;
    };
    // Two neighbours are two-sided if a tile fits at both ends: 7m8m takes 6m or 9m, but 1s2s
    // takes only 3s and is an edge. The tiles are sorted first, so 4p3p gives the same shape as
    // 3p4p.
    const Case cases[] = {
        { "5m5M", "5m5M", PartialShape::kPair },
        { "3z3z", "3z3z", PartialShape::kPair },
        { "4p3p", "3p4p", PartialShape::kTwoSided },
        { "1s2s", "1s2s", PartialShape::kEdge },
        { "9s8s", "8s9s", PartialShape::kEdge },
        { "7m8m", "7m8m", PartialShape::kTwoSided },
        { "2m1m", "1m2m", PartialShape::kEdge },
        { "3m5m", "3m5m", PartialShape::kGap },
        { "1z2z", "1z2z", PartialShape::kUnrelated },
        { "1m4m", "1m4m", PartialShape::kUnrelated },
    };
    for (const Case& c : cases) {
        PartialShape shape { Tiles(c.tiles) };
        EXPECT_EQ(shape.tiles.toString(), c.sorted);
        EXPECT_EQ(shape.shape, c.shape) << c.tiles;
    }
    // A shape needs two tiles; with one or none the constructor throws.
    EXPECT_THROW(PartialShape(Tiles("1m")), std::out_of_range);
    EXPECT_THROW(PartialShape { Tiles {} }, std::out_of_range);
}

TEST(Mentsu, EveryThreeRecordsClassifyByTheirNextTiles)
{
    // Every record of the table (plain, red, hidden), three at a time in
    // every order: the kind follows the tiles' `next` records as sorted.
    std::vector<const Tile*> records;
    for (int suit = Tile::kCharacters; suit <= Tile::kHonors; ++suit) {
        for (int number = 1; number <= 9; ++number) {
            for (bool red : { false, true }) {
                // Honours have no 8 or 9, hence the null check. Comparing isRed with the requested
                // flag keeps a record from being listed twice should both requests return it.
                if (const Tile* t = getTile(suit, number, red); t != nullptr && t->isRed() == red) {
                    records.push_back(t);
                }
            }
        }
    }
    records.push_back(unknownTile());
    int sequences = 0;
    for (const Tile* a : records) {
        for (const Tile* b : records) {
            for (const Tile* c : records) {
                const Mentsu group(a, b, c);
                // The rule below reads the group's own sorted tiles, so the six orders of the same
                // three tiles must all get the same class.
                const Tiles& t = group.tiles();
                const bool triplet = t[0]->sameKind(t[1]) && t[0]->sameKind(t[2]);
                // Only the first tile is asked for its next two, which is enough once they are
                // sorted, and a null next ends the run at 9. sameKind lets a red tile stand in a
                // sequence.
                const bool sequence = !triplet && t[0]->next(1) != nullptr && t[0]->next(1)->sameKind(t[1])
                    && t[0]->next(2) != nullptr && t[0]->next(2)->sameKind(t[2]);
                const Mentsu::Kind expected = triplet ? Mentsu::Kind::Triplet
                    : sequence                        ? Mentsu::Kind::Sequence
                                                      : Mentsu::Kind::None;
                ASSERT_EQ(group.kind(), expected) << t.toString();
                sequences += sequence ? 1 : 0;
            }
        }
    }
    // Guards against a loop that meets hardly any sequences. With a plain and a red record for
    // each suit tile there are 21 runs * 8 colourings * 6 orders = 1008.
    EXPECT_GT(sequences, 1000);
}
