/*
 * Checks which tiles a game is played with, first for the base rules and then for the server's,
 * which are also used through a base reference. A test builds its own rule object, sets counts by
 * kind, and reads them back as single counts, as a total and as the wall that makeWall fills.
 * Plain and red records of a kind are counted apart, so a change to one is checked against the
 * other and against the total.
 */
#include "tov/mj/Config.h"
#include "tov/server/Config.h"

#include <gtest/gtest.h>

using namespace tov::mj;

namespace {

const Tile* t(const char* text)
{
    return parseTile(text);
}

} // namespace

TEST(Config, DefaultWallHoldsFourOfEveryKindInOrder)
{
    Config rules;
    Tiles wall;
    rules.makeWall(wall);
    ASSERT_EQ(wall.size(), 136u);
    EXPECT_EQ(rules.totalTiles(), 136);
    // Sorting a copy must change nothing, which shows that makeWall itself writes the tiles in
    // order.
    Tiles sorted(wall);
    sorted.sort();
    EXPECT_EQ(sorted.toString(), wall.toString());
    EXPECT_EQ(wall.unique().size(), 34u);
    for (const Tile* kind : wall.unique()) {
        EXPECT_EQ(wall.count(kind, true), 4) << kind->text();
        EXPECT_FALSE(kind->isRed());
    }
    EXPECT_EQ(rules.players, 4);
    EXPECT_EQ(rules.handTiles, 13);
    EXPECT_EQ(rules.handTilesWithDraw, 14);
    EXPECT_EQ(rules.fourthCount, 1000);
    EXPECT_EQ(rules.disabledYaku, 0u);
}

TEST(Config, RedFives)
{
    Config rules;
    // A red five takes the place of a plain one: 4 becomes 3 + 1 in each suit, so the total stays
    // at 136.
    rules.setRedFives(1, 5);
    for (const char* five : { "5m", "5p", "5s" }) {
        const Tile* plain = t(five);
        EXPECT_EQ(rules.tileCount(plain), 3) << five;
        EXPECT_EQ(rules.tileCount(plain->red()), 1) << five;
    }
    // The honour numbered 5 gets no red copy, though its number matches.
    EXPECT_EQ(rules.tileCount(t("5Z")), 0);
    EXPECT_EQ(rules.totalTiles(), 136);

    rules.setRedFives(2, 5);
    EXPECT_EQ(rules.tileCount(t("5p")), 2);
    EXPECT_EQ(rules.tileCount(t("5P")), 2);
    EXPECT_EQ(rules.totalTiles(), 136);

    Tiles wall;
    rules.makeWall(wall);
    // Red records follow their plain record in the wall's order.
    EXPECT_EQ(Tiles(wall.toString().substr(32, 16)).toString(), "5m5m5M5M6m6m6m6m");
}

TEST(Config, RedCountBeyondTheKindChangesNothing)
{
    Config rules;
    // Five is more than the four of the kind, so the call is ignored as a whole and not cut down
    // to 4.
    rules.setRedCount(t("3s"), 5);
    EXPECT_EQ(rules.tileCount(t("3s")), 4);
    EXPECT_EQ(rules.tileCount(t("3S")), 0);
    rules.setRedCount(t("3S"), 4); // a red record names the same kind
    EXPECT_EQ(rules.tileCount(t("3s")), 0);
    EXPECT_EQ(rules.tileCount(t("3S")), 4);
    // A negative count, a null tile and the unknown tile are ignored too, so all four 3s stay red.
    rules.setRedCount(t("3s"), -1);
    rules.setRedCount(nullptr, 1);
    rules.setRedCount(unknownTile(), 1);
    EXPECT_EQ(rules.tileCount(t("3S")), 4);
    EXPECT_EQ(rules.totalTiles(), 136);
}

TEST(Config, TileCountsCanBeRebuilt)
{
    Config rules;
    EXPECT_EQ(rules.tileCount(t("1Z")), 0);
    EXPECT_EQ(rules.tileCount(nullptr), 0);
    rules.clearTiles();
    EXPECT_EQ(rules.totalTiles(), 0);
    rules.setTileCount(t("1m"), 4);
    rules.setTileCount(t("9m"), 4);
    // A second call replaces the count and does not add to it, so the total is 2 + 4 = 6.
    rules.setTileCount(t("1m"), 2);
    rules.setTileCount(nullptr, 7);
    EXPECT_EQ(rules.totalTiles(), 6);
    Tiles wall;
    rules.makeWall(wall);
    EXPECT_EQ(wall.toString(), "1m1m9m9m9m9m");
}

TEST(ServerConfig, Defaults)
{
    tov::server::Config rules;
    EXPECT_EQ(rules.totalTiles(), 136);
    EXPECT_EQ(rules.ruleFlags, 0x17cu);
    EXPECT_EQ(rules.startPoints.toString(), "25000");
    EXPECT_EQ(rules.secondPoints.toString(), "3000");
    EXPECT_EQ(rules.roundCount, 1);
    EXPECT_EQ(rules.secondCount, 1);
    rules.setSecondCount(2);
    EXPECT_EQ(rules.secondCount, 2);
    ASSERT_EQ(rules.placementAdjustments.size(), 4u);
    tov::Bignum sum;
    for (const tov::Bignum& value : rules.placementAdjustments) {
        sum += value;
    }
    EXPECT_EQ(sum.toString(), "-100000");
    EXPECT_EQ(rules.placementAdjustments[1].toString(), "-20000");
    // Bit 40 moves to bit 8 after the shift, hence 256; the next line also proves that the lower
    // 32 bits are clear.
    EXPECT_EQ(rules.disabledYaku >> 32, 256u); // only the last yaku row is off
    EXPECT_EQ(rules.disabledYaku, std::uint64_t { 1 } << 40);
    EXPECT_EQ(rules.discardWait, 10);
    EXPECT_EQ(rules.sixthWait, 5);
    EXPECT_FLOAT_EQ(rules.factors[2], 0.1f);

    // Used through the base class by the game state.
    Config& base = rules;
    Tiles wall;
    base.makeWall(wall);
    EXPECT_EQ(wall.size(), 136u);
}
