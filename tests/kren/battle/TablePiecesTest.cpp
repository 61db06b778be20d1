// The dice, the riichi sticks, the winning-hand display and the scene's camera, flash and light
// frustum, as numbers.

#include "BattleFixture.h"

#include "engine/camera/PerspectiveCamera.h"
#include "engine/framework/Context.h"
#include "engine/light/AmbientLight.h"
#include "engine/light/LightManager.h"
#include "engine/light/PointLight.h"
#include "kren/battle/AgariHand.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/DiceBehavior.h"
#include "kren/battle/DiceManager.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/MapObject.h"
#include "kren/battle/Mentsu.h"
#include "kren/battle/RichiManager.h"
#include "kren/model/ModelResource.h"
#include "kren/vfx/VfxManager.h"
#include "tov/Command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using krentest::BattleTable;

// Checks battle table objects against fixed expected values: where they stand, how they turn, how
// long they move, and how they are tinted and lit. A test that needs a live scene builds its own
// BattleTable and reaches the dice, sticks, tiles and camera through table.sight->scene, while
// placement rules that are static functions are called directly. The dice tests build a command
// with diceCommand, roll it, fetch each child's motion with behaviourOf and sample it with advance
// at chosen seconds, so they need no running clock. The flash test steps a Context at a fixed
// frame rate instead.
constexpr float pi = std::numbers::pi_v<float>;
// Allowed error for positions, directions and colours. Checks on projected corners and the camera
// angle use a looser 1e-3.
constexpr float eps = 1e-4f;

// Compares one component at a time with non-fatal checks, so a failure shows which axis is off and
// still reports the other two.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// The values become positional arguments in the order given, one die each. A replay is marked only
// by the named entry "reconnect" set to "1"; without it the roll is animated.
tov::Command diceCommand(std::initializer_list<const char*> values, bool replay = false)
{
    tov::Command command;
    for (const char* value : values) {
        command.addArg(value);
    }
    if (replay) {
        command.set("reconnect", "1");
    }
    return command;
}

// Gives null both when the child is not a DiceObject and when its behaviour is of another type, so
// a test that has not already established the type should assert before dereferencing.
std::shared_ptr<kren::battle::DiceBehavior> behaviourOf(const std::shared_ptr<zek::framework::Component>& die)
{
    auto object = std::dynamic_pointer_cast<kren::battle::DiceObject>(die);
    return object ? std::dynamic_pointer_cast<kren::battle::DiceBehavior>(object->behavior()) : nullptr;
}

// Runs a die's behaviour for `seconds` and gives where it is.
zek::math::ScaleLocator advance(kren::battle::DiceBehavior& behavior, double seconds)
{
    zek::math::ScaleLocator out;
    behavior.evaluate(out, { seconds, 1.0 }, {});
    return out;
}

TEST(BattleDice, TwoDiceLandHalfATurnApartAroundTheCentre)
{
    BattleTable table;
    auto& dice = *table.sight->scene->dice();
    // The return value is the total of the dice, 3 + 5 = 8.
    EXPECT_EQ(dice.roll(diceCommand({ "3", "5" })), 8);
    ASSERT_EQ(dice.childCount(), 2u);
    glm::vec3 landed[2];
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto behavior = behaviourOf(dice.getChild(i));
        ASSERT_TRUE(behavior);
        EXPECT_GE(behavior->duration, 0.4);
        EXPECT_LT(behavior->duration, 0.6);
        // Mid-roll the die is in the air and behind its landing point.
        const auto mid = advance(*behavior, behavior->duration * 0.25);
        // A quarter of the way through, the die must be above 5 units, ten times its landing
        // height of 0.5, which rules out a flat slide.
        EXPECT_GT(mid.getPosition().y, 5.0f);
        // Ten seconds is far past the longest allowed duration of 0.6, so this samples the final
        // pose.
        const auto end = advance(*behavior, 10.0);
        landed[i] = end.getPosition();
        EXPECT_NEAR(landed[i].y, 0.5f, eps);
        // Horizontal distance from the table centre; height is left out. A die has to land in the
        // ring from 1 up to, but not including, 2 units.
        const float radius = std::hypot(landed[i].x, landed[i].z);
        EXPECT_GE(radius, 1.0f);
        EXPECT_LT(radius, 2.0f);
        // It rests showing its value on top.
        const glm::vec3 top = end.getRotation() * glm::vec3(0, 1, 0);
        // Taking world up back through the inverse rotation gives the side of the model that lies
        // on top. A spin about the vertical axis does not move the up vector, so this compares
        // only the face shown and leaves the die free to land at any heading.
        const glm::vec3 expectedTop
            = glm::inverse(kren::battle::DiceBehavior::faceRotation(i == 0 ? 3 : 5)) * glm::vec3(0, 1, 0);
        // The face of the value is the model side that the face rotation turns to the top.
        expectNear(glm::inverse(end.getRotation()) * glm::vec3(0, 1, 0), expectedTop, "value up");
        (void)top;
    }
    // Angle of the landing point around the vertical axis, measured from z towards x.
    const float a0 = std::atan2(landed[0].x, landed[0].z);
    const float a1 = std::atan2(landed[1].x, landed[1].z);
    // The cosine avoids wrap-around trouble: a difference of plus or minus half a turn gives -1
    // either way. The curve is flat there, so a tolerance of 1e-3 still admits about 0.045 radians
    // of error.
    EXPECT_NEAR(std::cos(a1 - a0), -1.0f, 1e-3f);
    // The whole roll starts one effect, not one per die.
    ASSERT_EQ(table.sight->effects.size(), 1u);
    EXPECT_EQ(table.sight->effects[0].id, 405858267u);
}

TEST(BattleDice, AReplayedRollIsSilentAndAtRest)
{
    BattleTable table;
    auto& dice = *table.sight->scene->dice();
    // A replay still returns the full total, 6 + 1 = 7; only the motion and the effect are
    // dropped.
    EXPECT_EQ(dice.roll(diceCommand({ "6", "1" }, true)), 7);
    ASSERT_EQ(dice.childCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto behavior = behaviourOf(dice.getChild(i));
        EXPECT_DOUBLE_EQ(behavior->duration, 0.0);
        auto object = std::static_pointer_cast<kren::battle::DiceObject>(dice.getChild(i));
        // The behaviour is not sampled first, so the object itself must already stand at its end
        // position as soon as roll returns.
        expectNear(object->locator().getPosition(), behavior->to.getPosition(), "at rest");
    }
    EXPECT_TRUE(table.sight->effects.empty());
}

TEST(BattleDice, CommandsWithoutOrWithOddValues)
{
    BattleTable table;
    auto& dice = *table.sight->scene->dice();
    // Puts two dice on the table so that the empty command after it has something to remove: a
    // roll replaces the earlier dice even when it brings none.
    dice.roll(diceCommand({ "2", "2" }));
    EXPECT_EQ(dice.roll(diceCommand({})), 0);
    EXPECT_EQ(dice.childCount(), 0u);
    // Values the server should never send: counted as given (a non-number as 0) and shown as the
    // nearest face.
    EXPECT_EQ(dice.roll(diceCommand({ "0", "9", "-3", "x", "2147483647", "2147483647" })), 2147483647);
    EXPECT_EQ(dice.childCount(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i) {
        auto behavior = behaviourOf(dice.getChild(i));
        const auto end = advance(*behavior, 10.0);
        // A unit quaternion shows that even the odd values ended in a proper rotation.
        EXPECT_NEAR(glm::length(end.getRotation()), 1.0f, eps);
    }
    // Face numbers are clamped to 1..6, so 0 shows the same face as 1, and 99 the same as 6.
    EXPECT_EQ(kren::battle::DiceBehavior::faceRotation(0), kren::battle::DiceBehavior::faceRotation(1));
    EXPECT_EQ(kren::battle::DiceBehavior::faceRotation(99), kren::battle::DiceBehavior::faceRotation(6));
    dice.clear();
    EXPECT_EQ(dice.childCount(), 0u);
}

TEST(BattleDice, LayoutTwoRollsTowardTheDealerAndRestsInARow)
{
    BattleTable table(2);
    // The dealer has to be set before the roll, because in this layout the landing point depends
    // on the dealer's seat.
    table.sight->game->setDealer(1);
    auto& dice = *table.sight->scene->dice();
    dice.roll(diceCommand({ "4", "4", "4" }));
    // The right-hand matrix applies first: the dice row is placed in the seat's own space, then
    // turned to the dealer's side.
    const glm::mat4 frame = kren::battle::seatMatricesLayout2[1] * kren::battle::diceTransform;
    // The roll centre: 10 units along the dealer's z (the right seat: +x).
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto behavior = behaviourOf(dice.getChild(i));
        const glm::vec3 landing = behavior->to.getPosition();
        // The same ring of 1 to 2 units as around the table centre, measured here from the point
        // (10, 0, 0).
        const float radius = std::hypot(landing.x - 10.0f, landing.z);
        EXPECT_GE(radius, 1.0f);
        EXPECT_LT(radius, 2.0f);
        const auto rolling = advance(*behavior, behavior->duration);
        expectNear(rolling.getPosition(), landing, "landed");
        // One second after the roll began it goes to its rest place, one unit along x per die.
        const auto resting = advance(*behavior, 1.0);
        // The index is the offset along the row, so die 2 rests at frame * (2, 0, 0). The fourth
        // component of 1 makes the frame's translation count.
        expectNear(
            resting.getPosition(), glm::vec3(frame * glm::vec4(static_cast<float>(i), 0, 0, 1)), "rest");
    }
}

TEST(BattleRichi, SticksLieInFrontOfTheirSeats)
{
    using kren::battle::RichiManager;
    struct Case {
        int seat;
        glm::vec3 position;
        glm::vec3 along; // the stick's long axis
    };
    // Each seat is the previous one turned a quarter about the vertical axis: the place goes from
    // +z to +x, -z and -x, and the stick's axis turns with it from +x to -z, -x and +z.
    for (const Case c :
        { Case { 0, { 0, 0.125f, 4 }, { 1, 0, 0 } }, Case { 1, { 4, 0.125f, 0 }, { 0, 0, -1 } },
            Case { 2, { 0, 0.125f, -4 }, { -1, 0, 0 } }, Case { 3, { -4, 0.125f, 0 }, { 0, 0, 1 } } }) {
        SCOPED_TRACE(c.seat);
        const glm::mat4 m = RichiManager::stickTransform(c.seat, 0);
        // Column 3 of a glm matrix is the translation and column 0 is where the local x axis goes.
        // Comparing column 0 with a unit vector also shows that the stick is not scaled along its
        // length.
        expectNear(glm::vec3(m[3]), c.position, "place");
        expectNear(glm::vec3(m[0]), c.along, "axis");
        const glm::mat4 two = RichiManager::stickTransform(c.seat, 2);
        // Layout 2 uses one seat-local spot, 2.75 units to the side and 2.75 out, and lets the
        // seat matrix carry it round the table.
        expectNear(glm::vec3(two[3]),
            glm::vec3(kren::battle::seatMatricesLayout2[static_cast<std::size_t>(c.seat)]
                * glm::vec4(2.75f, 0.125f, 2.75f, 1)),
            "layout 2");
    }
    BattleTable table;
    auto& sticks = *table.sight->scene->richiSticks();
    sticks.placeStick(0);
    sticks.placeStick(2);
    EXPECT_EQ(sticks.childCount(), 2u);
}

TEST(BattleMap, AreasChooseTheirMapAndTextures)
{
    using kren::battle::MapObject;
    struct Case {
        int area;
        const char* path;
        const char* folder;
    };
    // Areas 4 and 29 take map001a. Area 15 keeps map000a but changes the texture folder. Numbers
    // without an entry, such as 99 and -1, get the same choice as area 0.
    for (const Case c : { Case { 4, "resource/map/map001a/map001a.tmmdlx", "tex000" },
             Case { 15, "resource/map/map000a/map000a.tmmdlx", "tex002" },
             Case { 0, "resource/map/map000a/map000a.tmmdlx", "tex000" },
             Case { 29, "resource/map/map001a/map001a.tmmdlx", "tex000" },
             Case { 99, "resource/map/map000a/map000a.tmmdlx", "tex000" },
             Case { -1, "resource/map/map000a/map000a.tmmdlx", "tex000" } }) {
        SCOPED_TRACE(c.area);
        const auto choice = MapObject::choiceForArea(c.area);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.textureFolder, c.folder);
    }
    BattleTable table;
    table.sight->area = 6;
    auto map = std::make_shared<MapObject>(table.sight, 6);
    ASSERT_TRUE(map->resource());
    EXPECT_EQ(map->resource()->path(), "resource/map/map000a/map000a.tmmdlx");
    EXPECT_EQ(map->resource()->textureFolder(), "tex006");
    // The tiles' folder follows the area too, and the dice and sticks share one model request.
    EXPECT_EQ(table.sight->scene->tiles()->tileModel()->textureFolder(), "tex001");
    // A second DiceManager on the same sight must hand back an equal model, not one of its own.
    EXPECT_EQ(table.sight->scene->dice()->diceModel(),
        std::make_shared<kren::battle::DiceManager>(table.sight)->diceModel());
}

struct HandCase {
    std::vector<const char*> hand;
    const char* ron;
    std::vector<float> xs; // left edges of the tiles in order
};

TEST(BattleAgariHand, RowsOfConcealedTilesThenTheWinningTile)
{
    using kren::battle::AgariHand;
    // Fourteen tiles of 48 units plus the gap of 8 before the winning tile: 14 * 48 + 8 = 680.
    EXPECT_FLOAT_EQ(AgariHand::rowWidth(0), 680.0f);
    // Each number here feeds the row's left edge: one meld widens the row by 62.4 units, from 680
    // to 742.4.
    EXPECT_NEAR(AgariHand::rowWidth(1), 742.4f, eps);
    const std::vector<const char*> thirteen
        = { "1m", "2m", "3m", "4p", "5p", "6p", "7s", "8s", "9s", "1z", "1z", "2z", "2z" };
    // On a ron the hand holds thirteen tiles and the winning tile is passed separately. Otherwise
    // the winning tile is already the last of fourteen and null is passed. Both must give the same
    // fourteen places.
    for (const bool ron : { true, false }) {
        SCOPED_TRACE(ron);
        BattleTable table;
        auto player = table.sight->players[0];
        std::vector<const tov::mj::Tile*> hand;
        for (const char* tile : thirteen) {
            hand.push_back(tov::mj::parseTile(tile));
        }
        if (!ron) {
            hand.push_back(tov::mj::parseTile("2z"));
        }
        player->setHandTiles(hand);
        auto shown
            = std::make_shared<AgariHand>(table.sight, player, ron ? tov::mj::parseTile("2z") : nullptr);
        ASSERT_EQ(shown->childCount(), 14u);
        for (std::uint32_t i = 0; i < 14; ++i) {
            auto tile = std::static_pointer_cast<kren::battle::HaiObject>(shown->getChild(i));
            // The row is centred in a width of 1280: (1280 - 680) / 2 = 300. The last tile starts
            // at 300 + 13 * 48 + 8 = 932 and ends at 980, which leaves 300 on the right as well.
            const float left = 300.0f + 48.0f * static_cast<float>(i) + (i == 13 ? 8.0f : 0.0f);
            // A locator holds the tile's centre, not its corner, hence half a tile width, 24, on
            // top of the left edge.
            expectNear(tile->locator().getPosition(), { left + 24.0f, 144.0f + 31.2f, 0.0f }, "tile");
            EXPECT_FLOAT_EQ(tile->locator().getUniformScale(), 24.0f);
        }
    }
}

TEST(BattleAgariHand, MeldsFollowTheHandAndDoraAreTinted)
{
    using kren::battle::AgariHand;
    BattleTable table;
    auto player = table.sight->players[0];
    std::vector<const tov::mj::Tile*> hand;
    // Ten hand tiles, the winning tile and a meld of three again make fourteen children, in that
    // order.
    for (const char* tile : { "1m", "2m", "3m", "5p", "5p", "6p", "7p", "8p", "9p", "1s" }) {
        hand.push_back(tov::mj::parseTile(tile));
    }
    player->setHandTiles(hand);
    // A pon whose called tile lies at position 1.
    player->addMeld(
        std::make_shared<kren::battle::Mentsu>(std::vector<const tov::mj::Tile*> { tov::mj::parseTile("7z"),
                                                   tov::mj::parseTile("7z"), tov::mj::parseTile("7z") },
            1));
    // Both 5p and 5P count for a plain 5p tile, so the tile at index 3 matches twice. The 1s entry
    // matches the hand tile at index 9 and the winning tile at index 10.
    table.sight->game->addDora(tov::mj::parseTile("5p"));
    table.sight->game->addDora(tov::mj::parseTile("5P"));
    table.sight->game->addDora(tov::mj::parseTile("1s"));
    auto shown = std::make_shared<AgariHand>(table.sight, player, tov::mj::parseTile("1s"));
    ASSERT_EQ(shown->childCount(), 14u);
    // The wider row is centred the same way: (1280 - 742.4) / 2 = 268.8.
    const float x0 = 268.8f;
    auto tileAt = [&](std::uint32_t i) {
        return std::static_pointer_cast<kren::battle::HaiObject>(shown->getChild(i));
    };
    expectNear(tileAt(0)->locator().getPosition(), { x0 + 24.0f, 175.2f, 0 }, "first");
    // Ron tile after ten hand tiles and the gap.
    expectNear(tileAt(10)->locator().getPosition(), { x0 + 480.0f + 8.0f + 24.0f, 175.2f, 0 }, "ron");
    // The meld starts one tile width after the winning tile; its tiles take the table's locators.
    const float meldX = x0 + 480.0f + 8.0f + 48.0f + 48.0f;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto& locator = kren::battle::meldLocator(1, static_cast<int>(i));
        // Meld locators are given in table space. Table x runs to the right, table z becomes
        // picture height with its sign reversed, and 24 is the same scale as for the other tiles.
        expectNear(tileAt(11 + i)->locator().getPosition(),
            { meldX + locator.getPosition().x * 24.0f, 144.0f - locator.getPosition().z * 24.0f, 0 }, "meld");
    }
    // The sideways tile (position 1 of index 1) stands turned a quarter in the picture plane.
    const glm::vec3 face = tileAt(12)->locator().getRotation() * glm::vec3(0, 0, 1);
    expectNear(face, { 0, 0, 1 }, "faces the viewer");
    // Two matching dora entries: 0.49; one: 0.7; none: white.
    EXPECT_NEAR(tileAt(3)->colour().g, 0.49f, eps);
    EXPECT_NEAR(tileAt(3)->colour().r, 1.0f, eps);
    EXPECT_NEAR(tileAt(9)->colour().g, 0.7f, eps);
    EXPECT_NEAR(tileAt(10)->colour().b, 0.7f, eps);
    EXPECT_EQ(tileAt(0)->colour(), glm::vec4(1.0f));
}

TEST(BattleScene, CameraByLayout)
{
    for (const int layout : { 0, 1, 2 }) {
        SCOPED_TRACE(layout);
        BattleTable table(layout);
        const auto& camera = *table.sight->scene->camera();
        EXPECT_FLOAT_EQ(camera.farPlane(), layout == 2 ? 500.0f : 1000.0f);
        EXPECT_FLOAT_EQ(camera.nearPlane(), 10.0f);
        // Layout 2 looks from higher up and nearer: the eye is about 109 units from its target,
        // against about 118 in the other layouts.
        EXPECT_EQ(camera.eye(), layout == 2 ? glm::vec3(0, 92, 60) : glm::vec3(0, 76.5f, 90));
        EXPECT_EQ(camera.target(), layout == 2 ? glm::vec3(0, 0, 2) : glm::vec3(0, 0, 0.5f));
        EXPECT_NEAR(camera.fieldOfView(), 23.849f, 1e-3f);
        EXPECT_EQ(camera.viewport(), (zek::camera::Viewport { 0, 0, 1280, 960 }));
    }
}

TEST(BattleScene, FlashFadesLinearly)
{
    BattleTable table;
    auto& scene = *table.sight->scene;
    EXPECT_FLOAT_EQ(scene.flashAlpha(), 0.0f);
    // The alpha of the colour is the starting strength and the second argument the fade time in
    // seconds. The alpha applies at once, before any update.
    scene.flash({ 1, 1, 1, 0.125f }, 1.0f);
    EXPECT_FLOAT_EQ(scene.flashAlpha(), 0.125f);
    auto clock = std::make_shared<zek::framework::Context>();
    clock->setFixedFrameRate(4.0); // a quarter second a frame
    // The clock moves first and the scene then reads it; each pair of calls passes a quarter
    // second. After one, 0.125 * 0.75 = 0.09375 is left, and after two, 0.125 * 0.5 = 0.0625.
    clock->updateFrame();
    scene.onUpdate(clock);
    EXPECT_FLOAT_EQ(scene.flashAlpha(), 0.09375f);
    clock->updateFrame();
    scene.onUpdate(clock);
    EXPECT_FLOAT_EQ(scene.flashAlpha(), 0.0625f);
    // Three more frames bring the time to 1.25 seconds, past the end of the fade. A straight line
    // would give -0.03125 there, so the alpha has to stop at zero.
    for (int i = 0; i < 3; ++i) {
        clock->updateFrame();
        scene.onUpdate(clock);
    }
    EXPECT_FLOAT_EQ(scene.flashAlpha(), 0.0f);
}

TEST(BattleScene, NoPortraitForTheLocalPlayerOutsideLayoutTwo)
{
    BattleTable table;
    // The call is accepted but creates nothing, so code that uses portraitView has to expect null
    // for this player.
    table.sight->scene->addPortrait(table.sight->players[0]);
    EXPECT_FALSE(table.sight->players[0]->portraitView());
}

TEST(BattleScene, TheShadowFrustumJustEnclosesTheTableBox)
{
    using kren::battle::BattleScene;
    const glm::vec3 light(0, 80, -10);
    const auto frustum
        = BattleScene::fitLightFrustum(light, BattleScene::tableBoxMin, BattleScene::tableBoxMax);
    EXPECT_LT(frustum.left, frustum.right);
    EXPECT_LT(frustum.bottom, frustum.top);
    EXPECT_GT(frustum.nearPlane, 0.0f);
    EXPECT_LT(frustum.nearPlane, frustum.farPlane);
    // Both start on the wrong side of the expected -1..1 range, so the first corner replaces them.
    glm::vec3 low(10.0f), high(-10.0f);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the x, y and z ends, so i = 5 is the corner (25, 0, 25).
        // The numbers repeat tableBoxMin and tableBoxMax, and a change to the box has to be made
        // here too.
        const glm::vec3 corner((i & 1) ? 25.0f : -25.0f, (i & 2) ? 10.0f : 0.0f, (i & 4) ? 25.0f : -25.0f);
        const glm::vec4 clip = frustum.projection * frustum.view * glm::vec4(corner, 1.0f);
        // Dividing by w turns clip coordinates into normalised ones, where the visible volume is
        // -1..1 on each axis.
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        low = glm::min(low, ndc);
        high = glm::max(high, ndc);
    }
    // Inside on every side and touching each: the whole map covers the table.
    for (int axis = 0; axis < 3; ++axis) {
        // The loop includes depth, so the near and far planes must touch the box as tightly as the
        // four sides do.
        EXPECT_NEAR(low[axis], -1.0f, 1e-3f) << axis;
        EXPECT_NEAR(high[axis], 1.0f, 1e-3f) << axis;
    }
    // The shadow matrix takes the box, seen from the table camera, into the map's 0..1 square.
    BattleTable table;
    const auto& camera = *table.sight->scene->camera();
    // The matrix expects points in camera space, which is why it is given the camera's view and
    // why each corner below goes through camera.view() first.
    const glm::mat4 shadow = BattleScene::shadowMatrix(frustum, camera.view());
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? 25.0f : -25.0f, (i & 2) ? 10.0f : 0.0f, (i & 4) ? 25.0f : -25.0f);
        const glm::vec4 mapped = shadow * camera.view() * glm::vec4(corner, 1.0f);
        EXPECT_GE(mapped.x / mapped.w, -1e-3f);
        EXPECT_LE(mapped.x / mapped.w, 1.0f + 1e-3f);
        EXPECT_GE(mapped.y / mapped.w, -1e-3f);
        EXPECT_LE(mapped.y / mapped.w, 1.0f + 1e-3f);
    }
    // The table centre falls in the middle of the map (the light looks at it).
    const glm::vec4 centre = shadow * camera.view() * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(centre.x / centre.w, 0.5f, 0.15f);
}

TEST(BattleScene, BuildsTheTableInOrder)
{
    BattleTable table;
    auto& scene = *table.sight->scene;
    // Child order is part of the contract: the map comes first, then the table pieces, then the
    // effects.
    ASSERT_EQ(scene.childCount(), 3u);
    EXPECT_EQ(scene.getChild(0), scene.mapObject());
    EXPECT_EQ(scene.getChild(1), scene.tableRoot());
    EXPECT_EQ(scene.getChild(2), std::static_pointer_cast<zek::framework::Component>(scene.effects()));
    ASSERT_EQ(scene.tableRoot()->childCount(), 3u);
    EXPECT_EQ(
        scene.tableRoot()->getChild(0), std::static_pointer_cast<zek::framework::Component>(scene.tiles()));
    EXPECT_EQ(
        scene.tableRoot()->getChild(1), std::static_pointer_cast<zek::framework::Component>(scene.dice()));
    EXPECT_EQ(scene.tableRoot()->getChild(2),
        std::static_pointer_cast<zek::framework::Component>(scene.richiSticks()));
    ASSERT_EQ(scene.lightManager()->lights().size(), 2u);
    EXPECT_EQ(scene.lightManager()->lights()[0], scene.ambientLight());
    // The two intensities add up to full strength, 0.65 + 0.35 = 1.
    EXPECT_FLOAT_EQ(scene.ambientLight()->intensity(), 0.65f);
    // The same position from which the frustum test fits its light, so both must change together.
    EXPECT_EQ(scene.pointLight()->position(), glm::vec3(0, 80, -10));
    EXPECT_FLOAT_EQ(scene.pointLight()->intensity(), 0.35f);
    // Building the tree does not make the scene loaded; it still reports false at this point.
    EXPECT_FALSE(scene.isLoaded());
}

} // namespace
