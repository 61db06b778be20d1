// The table's geometry as numbers: the constants, the wall and its break, the dead-wall draws, the
// dora indicators, the seat frames and hand places, the meld locators and the tile faces.

#include "BattleFixture.h"

#include "kren/battle/BattleConstants.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/model/Behavior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <numbers>
#include <set>

namespace {

using kren::battle::HaiObject;
using krentest::BattleTable;

// Written as a variable-template constant so that the angles compared below stay in float like the
// glm values they are checked against.
constexpr float pi = std::numbers::pi_v<float>;
// Absolute tolerance for positions, directions and angles. Coordinates here reach about 25, where
// neighbouring floats are roughly 2e-6 apart, so 1e-4 absorbs the rounding of a few matrix
// products yet still catches a misplaced tile.
constexpr float eps = 1e-4f;

// Compares component by component, so a failure names the axis that is off. The reported source
// line lies inside this helper, which is why callers pass a label and loops add SCOPED_TRACE. The
// checks are non-fatal, so the remaining axes are still compared.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// A null tile gives NaN instead of a crash. NaN fails any EXPECT_NEAR comparison, so a missing
// wall tile shows up as an ordinary failed position.
glm::vec3 positionOf(const std::shared_ptr<HaiObject>& tile)
{
    return tile ? tile->locator().getPosition() : glm::vec3(NAN);
}

// Where the tile's face (its +z side) points.
glm::vec3 faceDirection(const zek::math::Locator& locator)
{
    return locator.getRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}

// Entries 29 and 30 must agree with entry 35 in word, cluster and sound. Lookups go through at(),
// so a missing id throws and fails the test instead of quietly adding an empty entry.
TEST(BattleConstants, KanWordsShareTheWordAndSoundsOfKan)
{
    const auto& words = kren::battle::callWords();
    EXPECT_EQ(words.size(), 10u);
    const auto& kan = words.at(35);
    for (const std::uint32_t id : { 29u, 30u }) {
        EXPECT_EQ(words.at(id).word, kan.word);
        EXPECT_EQ(words.at(id).clusterId, kan.clusterId);
        EXPECT_EQ(words.at(id).soundId, kan.soundId);
    }
    EXPECT_EQ(words.at(28).word, "リーチ");
    EXPECT_EQ(words.at(36).soundId, 19650202u);
    EXPECT_EQ(words.at(37).clusterId, 808618063u);
}

TEST(BattleConstants, TileLabelsByKind)
{
    EXPECT_EQ(kren::battle::tileLabel(tov::mj::parseTile("5p")), "⑤");
    EXPECT_EQ(kren::battle::tileLabel(tov::mj::parseTile("1z")), "東");
    EXPECT_EQ(kren::battle::tileLabel(tov::mj::parseTile("9m")), "九");
    EXPECT_EQ(kren::battle::tileLabel(tov::mj::parseTile("1s")), "１");
    EXPECT_EQ(kren::battle::tileLabel(tov::mj::parseTile("7z")), "中");
    // A red five reads as its kind; nothing for the hidden tile or no tile.
    EXPECT_EQ(kren::battle::tileLabel(tov::mj::parseTile("5S")), "５");
    // The unknown tile is an object of its own, distinct from a null pointer. Both have to yield
    // an empty string, so a caller can ask for a label without testing for either first.
    EXPECT_EQ(kren::battle::tileLabel(tov::mj::unknownTile()), "");
    EXPECT_EQ(kren::battle::tileLabel(nullptr), "");
}

// The expected numbers are written out rather than recomputed, so a change to a basic tile measure
// shows up here. The tile is 2.0 wide, 2.6 high and 1.6 deep: twelve times the width and height
// gives 24 by 31.2, and the 0.8 in several anchors is half the depth.
TEST(BattleConstants, DerivedPointsFromTheTileMeasures)
{
    using namespace kren::battle;
    EXPECT_NEAR(agariTileSize.x, 24.0f, eps);
    EXPECT_NEAR(agariTileSize.y, 31.2f, eps);
    expectNear(anchorA(), { -5.0f, 0.8f, 7.3f }, "A");
    expectNear(anchorB(), { 25.0f, 0.8f, 25.0f }, "B");
    expectNear(anchorC(), { -12.0f, 0.0f, 22.8f }, "C");
    expectNear(anchorD(), { 17.8f, 0.8f, 17.7f }, "D");
    expectNear(layoutPointE, { -12.1975f, 1.36f, 2.21f }, "E");
    expectNear(layoutPointF, { -10.0f, 0.0f, -1.0f }, "F");
    expectNear(layoutPointG, { -2.0f, 0.0f, -1.0f }, "G");
    EXPECT_NEAR(layoutOffsetH, -5.9f, eps);
    // Column 3 of a glm matrix holds its translation, so only the placement of the stick and the
    // dice is compared, not their rotation.
    expectNear(glm::vec3(richiStickOffset[3]), { 2.75f, 0.125f, 2.75f }, "stick");
    expectNear(glm::vec3(diceTransform[3]), { -5.6f, 0.5f, 2.75f }, "dice");
}

// Sixteen locators, four for each of four meld shapes, are compared with a hand-written table.
// Positions are tile centres in the meld's own frame, so they follow from half widths (1.0) and
// half heights (1.3) of the tiles laid side by side.
TEST(BattleConstants, MeldLocatorsLayTheirTilesAsTheTableShowsThem)
{
    struct Row {
        glm::vec3 position;
        glm::vec3 face; // where the face points: up for face up, -x for a sideways tile
    };
    const glm::vec3 up(0, 1, 0), down(0, -1, 0);
    // qc lies face up turned a quarter: its long side along x.
    const glm::vec3 sidewaysFace(0, 1, 0);
    // Reading the first shape: the sideways tile is 2.6 long, so its centre is at x 1.3, the next
    // upright tile at 2.6 + 1.0 = 3.6 and the third at 5.6. Centres at z -1.0 and -1.3 put the
    // near edges of both orientations on z = 0. A fourth tile at z -3.0 lies one tile width behind
    // the sideways one, at the same x.
    const Row rows[16] = {
        { { 1.3f, 0, -1.0f }, sidewaysFace },
        { { 3.6f, 0, -1.3f }, up },
        { { 5.6f, 0, -1.3f }, up },
        { { 1.3f, 0, -3.0f }, sidewaysFace },
        { { 1.0f, 0, -1.3f }, up },
        { { 3.3f, 0, -1.0f }, sidewaysFace },
        { { 5.6f, 0, -1.3f }, up },
        { { 3.3f, 0, -3.0f }, sidewaysFace },
        { { 1.0f, 0, -1.3f }, up },
        { { 3.0f, 0, -1.3f }, up },
        { { 5.3f, 0, -1.0f }, sidewaysFace },
        { { 5.3f, 0, -3.0f }, sidewaysFace },
        { { 1.0f, 0, -1.3f }, down },
        { { 3.3f, 0, -1.0f }, sidewaysFace },
        { { 5.6f, 0, -1.3f }, down },
        { { 3.3f, 0, -3.0f }, sidewaysFace },
    };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i + 1);
        // The flat row index splits into shape and tile: i = 13 is shape 3, tile 1, the sideways
        // tile between the two face-down ones.
        const auto& locator = kren::battle::meldLocator(i / 4, i % 4);
        expectNear(locator.getPosition(), rows[i].position, "position");
        expectNear(faceDirection(locator), rows[i].face, "face");
        // The locator's rotation has to be a unit quaternion, since one of another length would
        // distort the vectors it is applied to.
        EXPECT_NEAR(glm::length(locator.getRotation()), 1.0f, eps);
    }
    // The sideways tile's height runs along x: its top edge (model +y) points along -x or +x.
    const glm::vec3 top = kren::battle::meldLocator(0, 0).getRotation() * glm::vec3(0, 1, 0);
    EXPECT_NEAR(std::abs(top.x), 1.0f, eps);
    // Out-of-range indices stay inside the table.
    expectNear(kren::battle::meldLocator(7, 9).getPosition(), rows[15].position, "clamped");
    // Both indices are limited to 0 to 3, so (7, 9) reads as (3, 3), the last row, and (-1, -1) as
    // (0, 0), the first.
    expectNear(kren::battle::meldLocator(-1, -1).getPosition(), rows[0].position, "clamped");
}

// The offsets are given in the seat's own frame and turned before they become the matrix origin.
// For r = 1 the quarter turn maps (x, z) to (z, -x), so (-7, 0.1, 17.5) ends at (17.5, 0.1, 7).
TEST(BattleConstants, LayoutTwoSeatFramesTurnTheirOffsets)
{
    const glm::vec3 offsets[4]
        = { { -14, 0.1f, 10.25f }, { -7, 0.1f, 17.5f }, { -14, 0.1f, 11 }, { -7.25f, 0.1f, 17.5f } };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const glm::mat4& m = kren::battle::seatMatricesLayout2[static_cast<std::size_t>(r)];
        const glm::vec3 expected = glm::vec3(kren::battle::seatTurn(r) * glm::vec4(offsets[r], 1.0f));
        expectNear(glm::vec3(m[3]), expected, "origin");
    }
    // A quarter turn takes +z to +x (a positive turn about y).
    expectNear(glm::vec3(kren::battle::seatTurn(1) * glm::vec4(0, 0, 1, 0)), { 1, 0, 0 }, "turn");
}

// With 136 tiles and four seats a side holds 34 tiles in 17 stacks of two. Stacks run toward -x in
// steps of 2.0, and the centres of a stack's tiles lie at half a depth (0.8) and one depth higher
// (2.4).
TEST(BattleWall, FourSeatsStackThirtyFourTilesASideFromTheWallOrigin)
{
    BattleTable table;
    auto& tiles = *table.sight->scene->tiles();
    EXPECT_EQ(tiles.totalTiles(), 136);
    EXPECT_EQ(tiles.seatCount(), 4);
    tiles.resetWall();
    // Fatal on purpose: the checks below dereference wall tiles by index, which needs the whole
    // wall to have been built.
    ASSERT_EQ(tiles.childCount(), 136u);
    // Even indices are upper tiles, odd ones the lower tile of the same stack.
    expectNear(positionOf(tiles.wallTile(0)), { 17.8f, 2.4f, 17.7f }, "0");
    expectNear(positionOf(tiles.wallTile(1)), { 17.8f, 0.8f, 17.7f }, "1");
    expectNear(positionOf(tiles.wallTile(2)), { 15.8f, 2.4f, 17.7f }, "2");
    // Index 33 is the lower tile of the 17th stack, sixteen steps from the start: 17.8 - 32 =
    // -14.2.
    expectNear(positionOf(tiles.wallTile(33)), { 17.8f - 16 * 2.0f, 0.8f, 17.7f }, "33");
    // Tile 34 starts side 3, turned three quarters: (x, z) -> (-z, x).
    expectNear(positionOf(tiles.wallTile(34)), { -17.7f, 2.4f, 17.8f }, "34");
    // Side 2 is opposite.
    expectNear(positionOf(tiles.wallTile(68)), { -17.8f, 2.4f, -17.7f }, "68");
    // One index from each side: 0 to 33, 34 to 67, 68 to 101 and 102 to 135. A side turned about
    // the wrong axis would no longer face down.
    for (const int i : { 0, 35, 77, 135 }) {
        expectNear(faceDirection(tiles.wallTile(i)->locator()), { 0, -1, 0 }, "face down");
    }
}

// With 108 tiles and three seats a side holds 36 tiles in 18 stacks, one stack longer than at a
// full table, so the start of a side differs from the four-seat wall and depends on the side.
TEST(BattleWall, ThreeSeatsStackThirtySixTilesASide)
{
    BattleTable table(0, 3);
    auto& tiles = *table.sight->scene->tiles();
    EXPECT_EQ(tiles.totalTiles(), 108);
    tiles.resetWall();
    ASSERT_EQ(tiles.childCount(), 108u);
    // Side o's stacks start at x = (o + 7.5) x 2 in its frame: side 0 at 15, side 2 (tile 36) at 19, turned
    // half.
    expectNear(positionOf(tiles.wallTile(0)), { 15.0f, 2.4f, 17.7f }, "0");
    expectNear(positionOf(tiles.wallTile(36)), { -19.0f, 2.4f, -17.7f }, "36");
    // The last tile of side 0 is the lower one of the 18th stack, seventeen steps from x = 15,
    // which gives -19.
    expectNear(positionOf(tiles.wallTile(35)), { 15.0f - 17 * 2.0f, 0.8f, 17.7f }, "35");
}

// Follows the two ends of the wall from the break. Live draws go up from the break one index at a
// time; dead-wall draws go down by stacks but take the upper, even tile of a stack before the
// lower, odd one.
TEST(BattleWall, BreakDeadWallDrawsAndWrapping)
{
    BattleTable table;
    auto& tiles = *table.sight->scene->tiles();
    tiles.resetWall();
    tiles.setWallBreak(0, 7);
    // Dealer 0 with dice 7: (0 + 7 - 1) mod 4 = 2, so two sides of 17 stacks are passed, and (7 +
    // 34) x 2 = 82. The dora pointer is six tiles below, at 76, which leaves the two stacks 78 to
    // 81 for dead-wall draws.
    EXPECT_EQ(tiles.wallBreak(), 82);
    EXPECT_EQ(tiles.doraPointer(), 76);
    EXPECT_EQ(tiles.takeTileObject(true), tiles.wallTile(80));
    EXPECT_EQ(tiles.takeTileObject(true), tiles.wallTile(81));
    EXPECT_EQ(tiles.takeTileObject(false), tiles.wallTile(82));
    EXPECT_EQ(tiles.takeTileObject(false), tiles.wallTile(83));

    struct Case {
        int dealer, dice, wallBreak;
    };
    // break = (dice + 17 x ((4 - (dealer + dice - 1) mod 4) mod 4)) x 2 mod 136
    for (const Case c :
        { Case { 0, 7, 82 }, Case { 1, 7, 48 }, Case { 0, 2, 106 }, Case { 3, 12, 92 }, Case { 0, 5, 10 } }) {
        SCOPED_TRACE(c.dealer * 100 + c.dice);
        // The break is set again without a new wall. The pointers depend on dealer and dice alone,
        // so the four tiles drawn above don't change the result. For dealer 3 and dice 12, 14 mod
        // 4 = 2 gives (12 + 34) x 2 = 92.
        tiles.setWallBreak(c.dealer, c.dice);
        EXPECT_EQ(tiles.wallBreak(), c.wallBreak);
        // Adding 130 modulo 136 steps back six without going below zero: break 10 gives 4, and a
        // break of 0 would give 130.
        EXPECT_EQ(tiles.doraPointer(), (c.wallBreak + 130) % 136);
    }
    // Draws past the end come round to the start of the wall.
    tiles.resetWall();
    tiles.setWallBreak(0, 5); // break 10
    // These 126 draws take indices 10 to 135, so the next one has to wrap to 0. The live draw does
    // not stop at the dead wall by itself; ending the hand in time is left to the caller.
    for (int i = 0; i < 126; ++i) {
        tiles.takeTileObject(false);
    }
    EXPECT_EQ(tiles.takeTileObject(false), tiles.wallTile(0));
}

// A server that deals before it sends the dice: the deal takes the wall from index 0, then the
// break moves the pointers into the dealt tiles. No draw may hand out a tile object again, or a
// tile would leave the hand (or the river) it stands in.
TEST(BattleWall, DrawsPassOverTilesAlreadyOutOfTheWall)
{
    BattleTable table;
    auto& tiles = *table.sight->scene->tiles();
    tiles.resetWall();
    std::set<std::shared_ptr<HaiObject>> handedOut;
    // 52 tiles are four hands of 13, taken while no break has been set for this wall. Indices 51
    // and 52 below pin the edge between taken and untaken tiles.
    for (int i = 0; i < 52; ++i) {
        handedOut.insert(tiles.takeTileObject(false));
    }
    EXPECT_TRUE(tiles.isTaken(0));
    EXPECT_TRUE(tiles.isTaken(51));
    EXPECT_FALSE(tiles.isTaken(52));
    // Index 10 and everything below it is already dealt. The live pointer therefore skips from 10
    // to 52, while the dead-wall pointer goes down through 8 to 0, wraps, and finds its first free
    // stack at 134 and 135.
    tiles.setWallBreak(0, 5); // break 10, inside the dealt tiles
    // The live wall goes on after the dealt run, the dead wall from below the break round to the end.
    EXPECT_EQ(tiles.takeTileObject(false).get(), tiles.wallTile(52).get());
    EXPECT_EQ(tiles.takeTileObject(true).get(), tiles.wallTile(134).get());
    EXPECT_EQ(tiles.takeTileObject(true).get(), tiles.wallTile(135).get());
    EXPECT_EQ(tiles.takeTileObject(false).get(), tiles.wallTile(53).get());
    // The four draws above were compared but not recorded. They are added by index here so that
    // the final count can reach the full 136.
    for (const std::int32_t index : { 52, 53, 134, 135 }) {
        handedOut.insert(tiles.wallTile(index));
    }
    // Every tile once, then nothing.
    while (const auto tile = tiles.takeTileObject(handedOut.size() % 2 == 0)) {
        // insert().second is false when the object is already in the set. Each new tile flips the
        // parity of the set's size, so the draws alternate between dead and live wall until the
        // two ends meet and a null ends the loop.
        EXPECT_TRUE(handedOut.insert(tile).second) << "a tile object was handed out twice";
    }
    EXPECT_EQ(handedOut.size(), 136u);
    // An exhausted wall keeps answering null when asked again; it does not wrap round and start
    // over.
    EXPECT_FALSE(tiles.takeTileObject(true));
    // A new wall starts with every tile in it.
    tiles.resetWall();
    // Index 10 was taken from the previous wall, so getting it here shows that resetWall clears
    // the taken state as well as the pointers.
    tiles.setWallBreak(0, 5);
    EXPECT_FALSE(tiles.isTaken(10));
    EXPECT_EQ(tiles.takeTileObject(false).get(), tiles.wallTile(10).get());
}

// showDora gives the tile at the dora pointer its face, starts its flip and moves the pointer down
// one stack. showUraDora walks back up the same stacks, so it has to follow the showDora calls
// whose indicators it uncovers.
TEST(BattleWall, DoraAndUraDoraIndicators)
{
    BattleTable table;
    auto& tiles = *table.sight->scene->tiles();
    tiles.resetWall();
    tiles.setWallBreak(0, 7);
    tiles.showDora(tov::mj::parseTile("3s"));
    const auto first = tiles.wallTile(76);
    EXPECT_EQ(first->tile(), tov::mj::parseTile("3s"));
    EXPECT_NE(first->marks() & HaiObject::faceUpMark, 0u);
    // Outside a replay the flip is an animation, so a behaviour must be running on the tile. The
    // assertion does not wait for it to finish.
    ASSERT_TRUE(first->behavior());
    EXPECT_EQ(tiles.doraPointer(), 74);
    ASSERT_EQ(table.sight->effects.size(), 1u);
    EXPECT_EQ(table.sight->effects[0].id, 878842106u);
    EXPECT_FLOAT_EQ(table.sight->effects[0].volume, 1.0f);

    tiles.showUraDora(tov::mj::parseTile("6m"));
    // The pointer steps back up from 74 to 76. The face goes to the lower tile, 77, but both tiles
    // of the stack move, since the indicator on top has to make room.
    EXPECT_EQ(tiles.doraPointer(), 76);
    EXPECT_EQ(tiles.wallTile(77)->tile(), tov::mj::parseTile("6m"));
    EXPECT_TRUE(tiles.wallTile(76)->behavior());
    EXPECT_TRUE(tiles.wallTile(77)->behavior());
    EXPECT_EQ(table.sight->effects.size(), 2u);
}

// revealUra does different things depending on whether the tile already lies face up, so the
// indicator is flipped first. Replay mode lets the end positions be read straight after each call.
TEST(BattleWall, FlipsAndRevealsEndWhereTheyShould)
{
    BattleTable table;
    auto& tiles = *table.sight->scene->tiles();
    tiles.resetWall();
    table.sight->replaying = true; // moves land at once
    auto indicator = tiles.wallTile(76);
    auto under = tiles.wallTile(77);
    const glm::vec3 start = positionOf(indicator);
    const glm::vec3 underStart = positionOf(under);
    indicator->flip();
    EXPECT_FALSE(indicator->behavior());
    expectNear(faceDirection(indicator->locator()), { 0, 1, 0 }, "face up");
    expectNear(positionOf(indicator), start, "flip stays in place");
    // The face-up indicator rises by a tile depth and moves back 1.2.
    indicator->revealUra();
    const glm::vec3 moved = positionOf(indicator) - start;
    EXPECT_NEAR(moved.y, 1.6f, eps);
    // The horizontal shift is measured as a length because its direction depends on which side of
    // the wall the stack stands.
    EXPECT_NEAR(std::hypot(moved.x, moved.z), 1.2f, eps);
    // The tile under it turns over and comes out in front, up beside the indicator: a tile height apart.
    under->revealUra();
    expectNear(faceDirection(under->locator()), { 0, 1, 0 }, "turned over");
    const glm::vec3 underMoved = positionOf(under) - underStart;
    // The lower tile starts one depth below the indicator, so it must rise two depths to end
    // level: 0.8 + 3.2 = 2.4 + 1.6 = 4.0. The shifts of 1.4 and 1.2 go in opposite directions and
    // add up to 2.6, the tile height, so the two lie edge to edge.
    EXPECT_NEAR(underMoved.y, 3.2f, eps);
    EXPECT_NEAR(std::hypot(underMoved.x, underMoved.z), 1.4f, eps);
    EXPECT_NEAR(positionOf(under).y, positionOf(indicator).y, eps);
    EXPECT_NEAR(glm::length(positionOf(under) - positionOf(indicator)), 2.6f, eps);
    EXPECT_TRUE(table.sight->effects.empty());
}

// In this layout the tiles wait hidden in one heap until the break is known. setWallBreak then
// shows the five indicator stacks as a row, and a drawn tile becomes visible when it is taken.
TEST(BattleWall, LayoutTwoHidesTheWallAndRowsTheDeadWall)
{
    BattleTable table(2);
    auto& tiles = *table.sight->scene->tiles();
    tiles.resetWall();
    for (const int i : { 0, 50, 135 }) {
        EXPECT_NE(tiles.wallTile(i)->flags() & zek::render::Renderable::hiddenFlag, 0) << i;
        expectNear(positionOf(tiles.wallTile(i)), { 0, 0.8f, 0 }, "heap");
    }
    tiles.setWallBreak(0, 7);
    // Ten tiles from 77 back to 68: lower then upper of each stack, x from -4 to 4.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto tile = tiles.wallTile(77 - i);
        EXPECT_EQ(tile->flags() & zek::render::Renderable::hiddenFlag, 0);
        // i / 2 counts stacks and i % 2 picks the level: tile 77 is at x -4 and y 0.8, tile 76
        // directly above it at 2.4, and tile 68 ends the row at x 4 and y 2.4.
        expectNear(positionOf(tile), { -4.0f + 2.0f * (i / 2), i % 2 == 0 ? 0.8f : 2.4f, 0 }, "row");
    }
    // The neighbours just outside the row, 78 and 67, stay hidden, which pins its length at both
    // ends.
    EXPECT_NE(tiles.wallTile(78)->flags() & zek::render::Renderable::hiddenFlag, 0);
    EXPECT_NE(tiles.wallTile(67)->flags() & zek::render::Renderable::hiddenFlag, 0);
    // A drawn wall tile is shown.
    const auto drawn = tiles.takeTileObject(false);
    EXPECT_EQ(drawn->flags() & zek::render::Renderable::hiddenFlag, 0);
    // Five indicators keep the row at ten tiles.
    table.sight->replaying = true;
    // The five calls use tiles 76, 74, 72, 70 and 68. In replay mode each flip lands at once, so
    // the positions can be compared right away; turning a tile over must not move it.
    for (int k = 0; k < 5; ++k) {
        tiles.showDora(tov::mj::parseTile("1p"));
    }
    for (int i = 0; i < 10; ++i) {
        expectNear(positionOf(tiles.wallTile(77 - i)),
            { -4.0f + 2.0f * (i / 2), i % 2 == 0 ? 0.8f : 2.4f, 0 }, "row");
    }
}

// The rules are altered after the table is made but before resetWall, which reads them when it
// builds. With nothing built there is no index to wrap to, so the break and indicator calls must
// simply do nothing, and draws must return null.
TEST(BattleWall, NoTilesOrNoSeatsBuildNothingAndHandOutNothing)
{
    for (const bool noSeats : { false, true }) {
        SCOPED_TRACE(noSeats);
        BattleTable table;
        auto rules = table.sight->game->rules();
        if (noSeats) {
            rules->players = 0;
        } else {
            rules->clearTiles();
        }
        auto& tiles = *table.sight->scene->tiles();
        tiles.resetWall();
        EXPECT_EQ(tiles.childCount(), 0u);
        tiles.setWallBreak(0, 7);
        tiles.showDora(tov::mj::parseTile("1m"));
        tiles.showUraDora(tov::mj::parseTile("1m"));
        EXPECT_FALSE(tiles.takeTileObject(true));
        EXPECT_FALSE(tiles.takeTileObject(false));
    }
    // Without a game at all.
    BattleTable table;
    // Without a game there are no rules to read either; the tile count has to come out as 0 rather
    // than through a null pointer.
    table.sight->game.reset();
    auto& tiles = *table.sight->scene->tiles();
    tiles.resetWall();
    tiles.setWallBreak(2, 12);
    EXPECT_EQ(tiles.totalTiles(), 0);
    EXPECT_FALSE(tiles.takeTileObject(false));
}

TEST(BattleWall, ExtremeDiceTotalsStayInTheWall)
{
    BattleTable table;
    auto& tiles = *table.sight->scene->tiles();
    tiles.resetWall();
    // These totals probe the modulo arithmetic: a negative total leaves a negative remainder in
    // C++, and dealer 3 plus the largest int does not fit in 32 bits. The smallest int is written
    // as a subtraction because 2147483648 is not an int literal, and the list needs one common
    // type.
    for (const int dice : { 0, -5, 2147483647, -2147483647 - 1 }) {
        SCOPED_TRACE(dice);
        tiles.setWallBreak(3, dice);
        EXPECT_GE(tiles.wallBreak(), 0);
        EXPECT_LT(tiles.wallBreak(), 136);
        EXPECT_GE(tiles.doraPointer(), 0);
        // The wall is not rebuilt between rounds, so this also shows that a free tile is found
        // from each new break although earlier rounds have taken some.
        EXPECT_TRUE(tiles.takeTileObject(true));
    }
}

// The column is the tile's number minus one, in steps of 0.095703125, and the row is its suit in
// steps of 0.125, in the order m, p, s, z. A red five sits 0.5 lower than the plain one: 5p is at
// v 0.125 and 5P at 0.625.
TEST(BattleTiles, FaceOffsetsInTheAtlas)
{
    BattleTable table;
    auto tile = table.sight->scene->tiles()->newTileObject();
    EXPECT_EQ(tile->textureOffset(), glm::vec2(0.0f));
    tile->setTile(tov::mj::unknownTile());
    EXPECT_EQ(tile->textureOffset(), glm::vec2(0.0f));
    struct Case {
        const char* tile;
        float u, v;
    };
    for (const Case c : { Case { "1m", 0.0f, 0.0f }, Case { "5p", 4 * 0.095703125f, 0.125f },
             Case { "5P", 4 * 0.095703125f, 0.625f }, Case { "9s", 8 * 0.095703125f, 0.25f },
             Case { "7z", 6 * 0.095703125f, 0.375f } }) {
        SCOPED_TRACE(c.tile);
        tile->setTile(tov::mj::parseTile(c.tile));
        EXPECT_FLOAT_EQ(tile->textureOffset().x, c.u);
        EXPECT_FLOAT_EQ(tile->textureOffset().y, c.v);
    }
    // The hidden tile leaves the last face.
    tile->setTile(tov::mj::unknownTile());
    // The loop ended on 7z, whose row is 0.375. Setting the unknown tile at the start could not
    // show this rule, as the offset was still zero then.
    EXPECT_FLOAT_EQ(tile->textureOffset().y, 0.375f);
}

// Lift applies in layout 2 alone, where it is 1.8 or 0.6 depending on the flag, and a set lift of
// 1.0 takes the latter to 1.2. The tilt of the marked tile applies in both layouts.
TEST(BattleTiles, LiftByLayout)
{
    for (const int layout : { 0, 2 }) {
        SCOPED_TRACE(layout);
        BattleTable table(layout);
        auto tile = table.sight->scene->tiles()->newTileObject();
        const float lifted = layout == 2 ? 1.8f : 0.0f;
        EXPECT_NEAR(tile->liftTransform(true)[3].y, lifted, eps);
        EXPECT_NEAR(tile->liftTransform(false)[3].y, layout == 2 ? 0.6f : 0.0f, eps);
        tile->setLift(1.0f);
        EXPECT_NEAR(tile->liftTransform(false)[3].y, layout == 2 ? 1.2f : 0.0f, eps);
        tile->setMarks(HaiObject::tiltedMark);
        // A w of 0 transforms a direction, so the lift itself drops out and just the tilt is left.
        // The expected angle is 25 degrees in radians.
        const glm::vec3 face = glm::vec3(tile->liftTransform(false) * glm::vec4(0, 0, 1, 0));
        EXPECT_NEAR(std::atan2(face.y, face.z), 0.436332315f, eps);
    }
}

// Each call replaces the behaviour of the one before, so the tile can be sent off repeatedly
// without running any move to its end. The variants differ in duration, arc height and the sound
// played on landing.
TEST(BattleTiles, MovesRunTheirLengthAndAreInstantWhenReplayed)
{
    BattleTable table;
    auto tile = table.sight->scene->tiles()->addTileObject();
    zek::math::ScaleLocator target;
    target.setPosition({ 3, 0.8f, 4 });
    tile->setMarks(HaiObject::chosenMark | HaiObject::wobbleMark);
    tile->moveTo(target);
    ASSERT_TRUE(tile->behavior());
    // Starting a move drops the marks, so a chosen or wobbling tile does not carry that state to
    // its new place.
    EXPECT_EQ(tile->marks(), 0u);
    EXPECT_DOUBLE_EQ(tile->behavior()->duration, 0.2);
    EXPECT_EQ(tile->behavior()->endSoundId, HaiObject::placeSoundId);
    tile->moveQuick(target);
    EXPECT_DOUBLE_EQ(tile->behavior()->duration, 0.1);
    EXPECT_FLOAT_EQ(tile->behavior()->arcHeight, 1.0f);
    tile->slideTo(target);
    EXPECT_FLOAT_EQ(tile->behavior()->arcHeight, 0.0f);
    tile->moveWithSound(target, 42);
    EXPECT_EQ(tile->behavior()->endSoundId, 42u);

    table.sight->replaying = true;
    tile->setMarked(true);
    target.setPosition({ -7, 0.8f, 1 });
    tile->moveWithSound(target, 42);
    // In a replay no behaviour is created: the locator is set directly, and the marks still have
    // to be cleared as an animated move would.
    EXPECT_FALSE(tile->behavior());
    EXPECT_EQ(tile->marks() & HaiObject::wobbleMark, 0u);
    expectNear(positionOf(tile), { -7, 0.8f, 1 }, "instant");
}

// The copy joins the manager's children beside the original, with the same face and place, and
// carries a mark that tells the two apart. The original stays where it is, darkened to 0.6 with
// its alpha kept at 1.
TEST(BattleTiles, CopyForCallDimsTheOriginal)
{
    BattleTable table;
    auto& tiles = *table.sight->scene->tiles();
    auto tile = tiles.addTileObject();
    tile->setTile(tov::mj::parseTile("4z"));
    tile->setLocator(zek::math::ScaleLocator(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3))));
    auto copy = tile->copyForCall();
    ASSERT_TRUE(copy);
    EXPECT_EQ(tiles.childCount(), 2u);
    EXPECT_EQ(copy->tile(), tile->tile());
    EXPECT_NE(copy->marks() & HaiObject::calledCopyMark, 0u);
    expectNear(positionOf(copy), { 1, 2, 3 }, "same place");
    EXPECT_EQ(tile->colour(), glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
}

TEST(BattleSeats, FramesTurnByTheRelativeSeat)
{
    // The third argument makes seat 1 the viewer. Relative seats count on from there and wrap:
    // seat 0 is (0 - 1 + 4) mod 4 = 3. Each step adds a quarter turn about y.
    BattleTable table(0, 4, 1);
    auto& scene = *table.sight->scene;
    struct Case {
        int seat, relative;
        glm::vec3 forward; // where the seat's +z points
    };
    for (const Case c : { Case { 1, 0, { 0, 0, 1 } }, Case { 2, 1, { 1, 0, 0 } }, Case { 3, 2, { 0, 0, -1 } },
             Case { 0, 3, { -1, 0, 0 } } }) {
        SCOPED_TRACE(c.seat);
        EXPECT_EQ(table.sight->players[c.seat]->relativeSeat(), c.relative);
        expectNear(glm::vec3(scene.seatRotation(c.seat) * glm::vec4(0, 0, 1, 0)), c.forward, "frame");
        expectNear(
            glm::vec3(table.sight->players[c.seat]->seatMatrix() * glm::vec4(0, 0, 1, 0)), c.forward, "seat");
    }
}

// Hand transforms are given in the seat's own frame, and handLocator is what turns them into table
// space. Standing tiles rest on half a height (1.3), lying ones on half a depth (0.8).
TEST(BattleSeats, HandTilesStandLieAndLeanTowardTheCamera)
{
    BattleTable table;
    const auto& local = *table.sight->players[0];
    const auto& right = *table.sight->players[1];
    const glm::vec3 eye(0.0f, 76.5f, 90.0f);
    // The local standing tiles: a row from anchor C at half a tile's height, leaning to the camera.
    for (const int index : { 0, 5, 13 }) {
        const glm::mat4 m = local.handTileTransform(index, 0.0f);
        const glm::vec3 position(-12.0f + 2.0f * index, 1.3f, 22.8f);
        expectNear(glm::vec3(m[3]), position, "local");
        // Only y and z enter the tilt, so the whole row leans by one angle: atan2(75.2, 67.2) is
        // about 48.2 degrees, and less 90 that leaves about -41.8.
        const float tilt = std::atan2(eye.y - position.y, eye.z - position.z) - pi / 2.0f;
        const glm::vec3 face = glm::vec3(m * glm::vec4(0, 0, 1, 0));
        EXPECT_NEAR(std::atan2(-face.y, face.z), tilt, eps);
    }
    // The viewer's own tiles stand even when known. A remote tile stands while its face is unknown
    // and is laid back by a quarter turn once it is known.
    EXPECT_FLOAT_EQ(local.handTileAngle(tov::mj::parseTile("3m")), 0.0f);
    EXPECT_FLOAT_EQ(right.handTileAngle(tov::mj::unknownTile()), 0.0f);
    EXPECT_FLOAT_EQ(right.handTileAngle(tov::mj::parseTile("3m")), -pi / 2.0f);
    // A remote shown tile lies face up at half a depth; its locator is turned into the seat's frame.
    const glm::mat4 lying = right.handTileTransform(2, -pi / 2.0f);
    expectNear(glm::vec3(lying[3]), { -8.0f, 0.8f, 22.8f }, "lying");
    expectNear(glm::vec3(lying * glm::vec4(0, 0, 1, 0)), { 0, 1, 0 }, "face up");
    const auto locator = right.handLocator(2, -pi / 2.0f);
    // Index 2 lies at x -12 + 2 x 2 = -8 and z 22.8 in the seat's frame. The quarter turn of
    // relative seat 1 maps (x, z) to (z, -x), giving (22.8, 8).
    expectNear(locator.getPosition(), { 22.8f, 0.8f, 8.0f }, "right seat");
    EXPECT_EQ(right.seatOffset(), glm::vec3(0.0f));
}

TEST(BattleSeats, LayoutTwoScalesTheLocalHandAndMovesTheNearAndFarSeats)
{
    BattleTable table(2);
    const auto& local = *table.sight->players[0];
    const auto& right = *table.sight->players[1];
    const auto& across = *table.sight->players[2];
    // The near and far offsets grow with the design height above 720. At 720 the factor is 0 and
    // both are -5.9; at 960 it is 1, which gives -1.9 for the near seat and -0.3 for the far one.
    // The side seats do not move.
    const float f = (table.context->designHeight() - 720.0f) / 240.0f;
    expectNear(local.seatOffset(), { 0, 0, -5.9f + 2.5f * 1.6f * f }, "near");
    expectNear(across.seatOffset(), { 0, 0, -5.9f + 3.5f * 1.6f * f }, "far");
    EXPECT_EQ(right.seatOffset(), glm::vec3(0.0f));
    const glm::mat4 m = local.handTileTransform(1, 0.0f);
    // The local tile's place is a sum: anchor C, the seat offset, layout point E, and the step
    // along the row. The 1.85 scale enters the step and the half height, so index 1 adds 3.7 in x
    // and 2.405 in y.
    const glm::vec3 position = glm::vec3(-12.0f, 0.0f, 22.8f) + local.seatOffset()
        + glm::vec3(-12.1975f, 1.36f, 2.21f) + glm::vec3(1 * 2.0f * 1.85f, 2.6f * 1.85f * 0.5f, 0.0f);
    expectNear(glm::vec3(m[3]), position, "local");
    // The length of a matrix column is the scale along that axis. The face direction below is
    // normalised for the same reason, as the third column carries the scale too.
    EXPECT_NEAR(glm::length(glm::vec3(m[0])), 1.85f, eps);
    const glm::vec3 toEye = glm::vec3(0, 92, 60) - position;
    const glm::vec3 face = glm::normalize(glm::vec3(m * glm::vec4(0, 0, 1, 0)));
    EXPECT_NEAR(std::atan2(face.y, face.z), std::atan2(toEye.y, toEye.z), eps);
    const glm::mat4 remote = right.handTileTransform(0, -pi / 2.0f);
    EXPECT_NEAR(glm::length(glm::vec3(remote[0])), 0.85f, eps);
    // A lying remote tile rests on half its scaled depth: 1.6 x 0.85 / 2 = 0.68. Its z stays at
    // anchor C's 22.8 because side seats have no offset.
    expectNear(glm::vec3(remote[3]), { -13.0f, 1.6f * 0.85f * 0.5f, 22.8f }, "remote");
}

} // namespace
