#include "tov/mj/MeldText.h"
#include "tov/mj/Player.h"

#include "Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov::mj;
using qvtest::RecordingPlayer;
using qvtest::Table;
using qvtest::tile;

namespace {

std::vector<std::string> texts(const TilesList& list)
{
    std::vector<std::string> out;
    for (const Tiles& entry : list) {
        out.push_back(entry.toString());
    }
    return out;
}

using Texts = std::vector<std::string>;

std::string groupsText(const Player& seat)
{
    std::string out;
    for (const auto& group : seat.groups()) {
        out += group->isConcealed() ? "<" : "(";
        out += group->tiles().toString();
        out += group->isConcealed() ? ">" : ")";
    }
    return out;
}

} // namespace

TEST(CallCandidates, Chi)
{
    Player seat;
    seat.setHand(Tiles("4m5m5M6m7m"));
    EXPECT_EQ(texts(seat.chiCandidates(tile("5m"))), (Texts { "4m6m", "6m7m" }));
    EXPECT_EQ(texts(seat.chiCandidates(tile("6m"))), (Texts { "4m5m", "4m5M", "5m7m", "5M7m" }));
    EXPECT_TRUE(seat.chiCandidates(tile("9p")).empty());
    EXPECT_TRUE(seat.chiCandidates(nullptr).empty());

    Player honours;
    honours.setHand(Tiles("1z2z3z5z6z"));
    EXPECT_TRUE(honours.chiCandidates(tile("2z")).empty());
    EXPECT_TRUE(honours.chiCandidates(tile("6z")).empty());
}

TEST(CallCandidates, PonAndKan)
{
    Player seat;
    seat.setHand(Tiles("5m5m5M1p"));
    EXPECT_EQ(texts(seat.ponCandidates(tile("5m"))), (Texts { "5m5m", "5m5M" }));
    EXPECT_EQ(texts(seat.kanCandidates(tile("5m"))), (Texts { "5m5m5M" }));
    EXPECT_TRUE(seat.ponCandidates(tile("1p")).empty());
    EXPECT_TRUE(seat.kanCandidates(tile("1p")).empty());
    EXPECT_TRUE(seat.ponCandidates(unknownTile()).empty());
    EXPECT_TRUE(seat.canCallQuad(tile("5M")));
    EXPECT_FALSE(seat.canCallQuad(tile("1p")));
    EXPECT_FALSE(seat.canCallQuad(nullptr));
}

TEST(CallCandidates, SelfQuads)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("9s9s9s9s2p2p2p1m"));
    ASSERT_TRUE(seat->openMeld("(2p2p)", tile("2p")));
    EXPECT_EQ(seat->concealed().toString(), "9s9s9s9s2p1m");
    // One closed quad however many 9s are walked, and the added quad 2p.
    EXPECT_EQ(texts(seat->selfKanCandidates()), (Texts { "9s9s9s9s", "2p" }));
    EXPECT_EQ(seat->findPonFor(tile("2p")), seat->meld(0));
    EXPECT_EQ(seat->findPonFor(tile("9s")), nullptr);
    EXPECT_EQ(seat->findPonFor(tile("1m")), nullptr);
    EXPECT_EQ(seat->meld(1), nullptr);
    EXPECT_EQ(seat->meld(-1), nullptr);

    // Red and plain fives are different choices.
    Player reds;
    reds.setHand(Tiles("5p5p5p5P"));
    EXPECT_EQ(texts(reds.selfKanCandidates()), (Texts { "5p5p5p5P" }));
}

TEST(CallCandidates, ClosedQuadOutsideRiichi)
{
    Player seat;
    seat.resetRound();
    seat.setHand(Tiles("9s9s9s9s1m"));
    EXPECT_TRUE(seat.canAnkan(Tiles("9s9s9s9s")));
    EXPECT_FALSE(seat.canAnkan(Tiles("1m1m1m1m")));
    EXPECT_FALSE(seat.canAnkan(Tiles()));
}

TEST(CallCandidates, ClosedQuadDuringRiichiKeepsTheWait)
{
    struct Case {
        const char* hand; // ready, riichi declared by discarding 3z
        const char* drawn;
        const char* quad;
        bool allowed;
    };
    const Case cases[] = {
        // 5p is a triplet in every ready reading.
        { "5p5p5p1m2m3m4s5s6s7z7z8m9m3z", "5p", "5p5p5p5p", true },
        // 1m reads as a triplet or as pair and sequence: the quad would change the wait.
        { "1m1m1m2m3m4p5p6p7s8s9s5z5z3z", "1m", "1m1m1m1m", false },
        // A quad of another kind than the drawn tile.
        { "2m2m2m2m3m4m5p6p7p3s4s5s7z3z", "1z", "2m2m2m2m", false },
        // The drawn tile's kind, but the tiles are not all in hand.
        { "5p5p5p1m2m3m4s5s6s7z7z8m9m3z", "5p", "5p5p5p5P", false },
    };
    for (const Case& c : cases) {
        Table table;
        auto seat = table.seat(0);
        table.game->startRound();
        seat->setHand(Tiles(c.hand));
        table.game->discard(*seat, { tile("3z"), DiscardRecord::kRiichi });
        ASSERT_TRUE(seat->isRiichi());
        seat->draw(tile(c.drawn), false);
        EXPECT_EQ(seat->canAnkan(Tiles(c.quad)), c.allowed) << c.hand;
        EXPECT_FALSE(seat->canCallQuad(tile(c.drawn)));
    }
}

TEST(OpenMeld, CalledTripletAndClosedQuad)
{
    Table table;
    auto discarder = table.seat(1);
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("5p5p9s9s9s9s1m"));
    ASSERT_TRUE(seat->openMeld("(5p5p)<9s9s9s9s>", tile("5p")));
    EXPECT_EQ(groupsText(*seat), "(5p5p5p)<9s9s9s9s>");
    EXPECT_EQ(seat->meld(0)->calledTile(), tile("5p"));
    EXPECT_TRUE(seat->meld(0)->isTriplet());
    EXPECT_TRUE(seat->meld(1)->isQuad());
    EXPECT_EQ(seat->concealed().toString(), "1m");
    EXPECT_FALSE(seat->isConcealed());
}

TEST(OpenMeld, AnotherSeatsHiddenTiles)
{
    Table table;
    auto seat = table.seat(2);
    table.game->startRound();
    seat->setHand(Tiles("xxxxxxxxxx"));
    ASSERT_TRUE(seat->openMeld("(3m4m)", tile("2m")));
    EXPECT_EQ(seat->concealed().toString(), "xxxxxx");
    ASSERT_EQ(table.game->seen.size(), 2u);
    EXPECT_EQ(table.game->seen[0], tile("3m"));
    EXPECT_EQ(table.game->seen[1], tile("4m"));
    EXPECT_EQ(groupsText(*seat), "(2m3m4m)");
}

TEST(OpenMeld, AddedQuad)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("2p2p2P1m"));
    ASSERT_TRUE(seat->openMeld("(2p2P)", tile("2p")));
    ASSERT_TRUE(seat->openMeld("[2p2p2P]", tile("2p")));
    EXPECT_TRUE(seat->meld(0)->isQuad());
    EXPECT_EQ(seat->concealed().toString(), "1m");
    ASSERT_EQ(seat->quadsAdded.size(), 1u);
    EXPECT_EQ(seat->quadsAdded[0].first, seat->meld(0));
    EXPECT_EQ(seat->quadsAdded[0].second, tile("2p"));

    // Exact records name the triplet: a plain list does not match 2p2p2P.
    Table other;
    auto second = other.seat(0);
    second->setHand(Tiles("2p2p2P2p"));
    ASSERT_TRUE(second->openMeld("(2p2P)", tile("2p")));
    ASSERT_TRUE(second->openMeld("[2p2p2p]", tile("2p")));
    EXPECT_TRUE(second->meld(0)->isTriplet());
    EXPECT_EQ(second->concealed().toString(), "2p2p");
    // A tile of another kind, or no tile, extends nothing and stays in hand.
    ASSERT_TRUE(second->openMeld("[2p2p2P]", tile("3p")));
    ASSERT_TRUE(second->openMeld("[2p2p2P]", nullptr));
    EXPECT_TRUE(second->meld(0)->isTriplet());
    EXPECT_TRUE(second->quadsAdded.empty());
}

TEST(OpenMeld, ShownHand)
{
    Table table;
    auto seat = table.seat(1);
    table.game->startRound();
    seat->setHand(Tiles("xxxxxxxxxxxxx"));
    // The tiles outside brackets replace the hand; the group then takes its
    // tiles from it (3m and 4m are not there and are reported as seen).
    ASSERT_TRUE(seat->openMeld("5p5p5p9s(3m4m)", tile("2m")));
    EXPECT_EQ(seat->shown, std::vector<std::string> { "5p5p5p9s" });
    EXPECT_EQ(seat->concealed().toString(), "5p5p5p9s");
    EXPECT_EQ(groupsText(*seat), "(2m3m4m)");
}

TEST(OpenMeld, BadTextChangesNothingPastTheFault)
{
    struct Case {
        const char* text;
        const char* groups; // after reading
        const char* concealed;
    };
    const Case cases[] = {
        { "(5p5p", "", "5p5p9s9s9s9s1m" }, // never closes
        { "(", "", "5p5p9s9s9s9s1m" },
        { "[", "", "5p5p9s9s9s9s1m" },
        { "()", "", "5p5p9s9s9s9s1m" }, // no tile
        { "(5p5p9s9s9s)", "", "5p5p9s9s9s9s1m" }, // more than a group holds
        { "!", "", "5p5p9s9s9s9s1m" }, // neither a group nor a tile
        { "(5p5p)zz", "(5p5p5p)", "9s9s9s9s1m" }, // the group stands, the rest is refused
        { "(5p5p)<9s9s9s9s", "(5p5p5p)", "9s9s9s9s1m" },
    };
    for (const Case& c : cases) {
        Table table;
        auto seat = table.seat(0);
        table.game->startRound();
        seat->setHand(Tiles("5p5p9s9s9s9s1m"));
        EXPECT_FALSE(seat->openMeld(c.text, tile("5p"))) << c.text;
        EXPECT_EQ(groupsText(*seat), c.groups) << c.text;
        EXPECT_EQ(seat->concealed().toString(), c.concealed) << c.text;
        EXPECT_TRUE(seat->shown.empty()) << c.text;
    }
}

TEST(MeldText, ReadsItemsWithinTheText)
{
    // A view into a longer buffer: reading must stop at the view's end.
    const std::string buffer = "(5p5p)<9s9s9s9s>1m(2m3m)";
    MeldText reader(std::string_view(buffer).substr(0, 15));
    MeldText::Item item;
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item.kind, MeldText::ItemKind::Group);
    EXPECT_EQ(item.tiles.toString(), "5p5p");
    EXPECT_FALSE(reader.next(item)); // "<9s9s9s9s" without its bracket
    EXPECT_TRUE(reader.failed());

    MeldText whole(buffer);
    std::vector<MeldText::ItemKind> kinds;
    while (whole.next(item)) {
        kinds.push_back(item.kind);
    }
    EXPECT_FALSE(whole.failed());
    const std::vector<MeldText::ItemKind> expected { MeldText::ItemKind::Group, MeldText::ItemKind::Group,
        MeldText::ItemKind::Hand, MeldText::ItemKind::Group };
    EXPECT_EQ(kinds, expected);
}
