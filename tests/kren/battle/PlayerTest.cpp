// The battle's seat players over the real client: the game-server commands of a hand placed on the
// table, and the local seat's mouse input turned into answers.

#include "../support/ClientFixture.h"
#include "ClientSight.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/camera/PerspectiveCamera.h"
#include "engine/event/InputEvent.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Mentsu.h"
#include "kren/battle/Player.h"
#include "kren/framework/Option.h"
#include "tov/Logger.h"
#include "tov/bignum.h"
#include "tov/mj/Config.h"
#include "tov/mj/Tile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <map>
#include <numbers>
#include <sstream>

namespace {

using kren::battle::HaiObject;
using kren::battle::Player;
using krentest::line;

// Stands in for the sight the players talk to: they query it for mode and flags, and report sounds
// and point changes to it. The answers are plain public fields, so a test can change them in
// mid-hand and read back what was reported.
class TableSight : public krentest::ClientSight {
public:
    using ClientSight::ClientSight;
    bool isReplaying() const override { return true; } // moves land at once
    void playEffect(std::uint32_t id, float) override { effects.push_back(id); }
    std::uint32_t battleFlags() const override { return flags; }
    bool isOrdinaryMode() const override { return ordinary; }
    bool isRiichiToggleOn() const override { return riichi; }
    void onPointsAdded(Player& player, const tov::Bignum& delta) override
    {
        // The delta is kept as text with its seat index, so a test can compare it with a literal
        // such as "-1000".
        added.push_back({ player.seat(), delta.toString() });
    }

    std::vector<std::uint32_t> effects;
    // Seat input is accepted while this flag is set. NoInputOutsideAHand clears it and expects
    // hovering and clicking to do nothing.
    std::uint32_t flags = handInProgressFlag;
    bool ordinary = true;
    bool riichi = false;
    std::vector<std::pair<int, std::string>> added;
};

// Four seats, the own seat given; every answer the client sends is read back from its log.
struct Table {
    // The order matters. The layout option is set before the sight exists, the rules and logger
    // are in place before the first command, the own seat is named before the four players because
    // relative seats count from it, and the scene is built once the players are there.
    explicit Table(const char* own = "A0", std::int32_t layout = 0)
    {
        harness.context->getOption().battleLayout = layout;
        client = harness.client;
        sight = std::make_shared<TableSight>(harness.context, client);
        client->setCurrentSight(sight);
        auto rules = std::make_shared<tov::mj::Config>();
        rules->players = 4;
        client->setRules(rules);
        client->setLogger(std::make_shared<tov::Logger>(tov::Logger::kDebug, &log));
        feed(std::string("0 seat ") + own);
        for (const char* seat : { "A0", "B0", "C0", "D0" }) {
            feed(std::string("0 player ") + seat + " p" + seat);
        }
        sight->scene = std::make_shared<kren::battle::BattleScene>(sight);
        sight->scene->buildTable();
    }
    void feed(const std::string& text)
    {
        tov::Command command = line(text);
        client->handleMessage(command);
    }
    // A hand with the wall built.
    void startHand()
    {
        // Tests that deal tiles call this before their first haipai line, so the wall exists when
        // the tiles are handed out.
        feed("0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z");
        sight->scene->tiles()->resetWall();
    }
    std::shared_ptr<Player> seat(int index) const { return sight->getPlayer(index); }
    // Reading takes the lines out of the log, so a second call returns just what was sent since
    // the first. The tests rely on this to check one answer after another.
    std::vector<std::string> sent() { return krentest::takeSentLines(log); }
    // The viewport pixel over a point of the local hand's row, `across` tile steps right of the
    // first tile's centre and `up` tile heights above it.
    glm::ivec2 pixel(float across, float up) const
    {
        // The wide layout draws the hand 1.85 times larger and from a different origin, so both
        // the origin and the step size below depend on it.
        const bool wide = harness.context->getOption().battleLayout == 2;
        const float s = wide ? 1.85f : 1.0f;
        glm::vec3 origin = kren::battle::anchorC() + seat(client->ownSeat())->seatOffset();
        if (wide) {
            origin += kren::battle::layoutPointE + glm::vec3(0.0f, 1.6f * 1.85f, 0.0f);
        }
        // Offsets are measured in the plane through the hand's origin that faces the camera.
        const auto& camera = *sight->scene->camera();
        // The projected origin keeps its depth in z. Moving one pixel in x or y at that depth and
        // unprojecting tells how much world distance a pixel covers there.
        const glm::vec3 base = camera.project(origin);
        const glm::vec3 right = camera.unproject(base + glm::vec3(1.0f, 0.0f, 0.0f)) - origin;
        const glm::vec3 upward = camera.unproject(base + glm::vec3(0.0f, 1.0f, 0.0f)) - origin;
        // Divides the wanted world distance by the distance per pixel. A tile step is 2.0 wide and
        // 2.6 high before scaling, so `across` 3 in layout 0 asks for 6.0 units, or 6.0 / right.x
        // pixels. A larger y is higher on the screen, which is why the drag tests add to y to lift
        // a tile.
        glm::vec4 window(base.x + across * 2.0f * s / right.x, base.y + up * 2.6f * s / upward.y, 0.0f, 1.0f);
        if (const auto& offscreen = harness.context->offscreenCamera()) {
            // With an offscreen camera the point so far is in that camera's space. The inverse of
            // its view brings it back to the coordinates that input events carry.
            window = glm::inverse(offscreen->view()) * glm::vec4(window.x, window.y, 0.0f, 1.0f);
        }
        // Rounds to the nearest pixel instead of cutting off, since some hit tests aim only 0.05
        // of a tile from a slot's edge.
        return { static_cast<int>(std::lround(window.x)), static_cast<int>(std::lround(window.y)) };
    }
    // Hands the event straight to the local seat. With `left` false no button is held, which makes
    // a Move a plain hover instead of a drag.
    void input(std::int32_t type, glm::ivec2 at, bool left = true)
    {
        auto event = std::make_shared<zek::event::InputEvent>();
        event->type = type;
        event->buttons = left ? zek::event::InputEvent::Left : 0;
        event->x = static_cast<float>(at.x);
        event->y = static_cast<float>(at.y);
        seat(client->ownSeat())->onInput(event);
    }

    krentest::ClientHarness harness;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<TableSight> sight;
    std::ostringstream log;
};

glm::vec3 placeOf(const HaiObject& object)
{
    // The fourth column of the matrix is its translation, so rotation and scale are ignored here.
    return glm::vec3(object.locator().getMatrix()[3]);
}

std::string tilesOf(const std::vector<std::shared_ptr<HaiObject>>& objects)
{
    // Joins the tiles in object order, so a comparison checks the order as well as the content.
    // Each tile takes two characters, which is why substr(0, 4) covers the first two tiles.
    std::string text;
    for (const auto& object : objects) {
        text += object->tile()->text();
    }
    return text;
}

void expectNear(const glm::vec3& got, const glm::vec3& want, const char* what)
{
    // Each axis is checked on its own and a failure does not stop the test, so a misplaced tile
    // reports all the axes that are off.
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

// Thirteen tiles already in sorted order, so a position in the row names a known tile: 0 to 8 are
// 1m to 9m, 9 to 11 are 1p to 3p, and 12 is 5s. In LocalHand the drawn 7p follows at 13.
const char* const ownHand = "1m2m3m4m5m6m7m8m9m1p2p3p5s";

// ---------------------------------------------------------------------------------------------
// Seat state

TEST(BattlePlayer, TheClientMakesBattlePlayersWithRelativeSeats)
{
    Table table("B0");
    const struct {
        int seat;
        int relative;
        bool local;
    } cases[] = { { 0, 3, false }, { 1, 0, true }, { 2, 1, false }, { 3, 2, false } };
    // The relative seat counts on from the own seat and wraps at four. With B0 (1) as own seat,
    // seat 0 gives (0 - 1 + 4) % 4 = 3 and seat 2 gives 1.
    for (const auto& c : cases) {
        const auto player = table.seat(c.seat);
        ASSERT_TRUE(player) << c.seat;
        EXPECT_EQ(player->relativeSeat(), c.relative) << c.seat;
        EXPECT_EQ(player->isLocal(), c.local) << c.seat;
    }
}

TEST(BattlePlayer, DealAndDrawPlaceTheHandSortedWithTheDrawnTileLast)
{
    Table table;
    table.startHand();
    table.feed("0 haipai A0 9m1m5s2p3p1p8m7m6m5m4m3m2m");
    // Each hidden tile is written as "xx", so these 26 characters deal 13 tiles.
    table.feed("0 haipai B0 xxxxxxxxxxxxxxxxxxxxxxxxxx");
    const auto own = table.seat(0);
    const auto other = table.seat(1);
    ASSERT_EQ(own->handObjects().size(), 13u);
    ASSERT_EQ(other->handObjects().size(), 13u);
    // Dealing keeps the order in which the tiles arrived. Sorting is not expected until the first
    // discard below.
    EXPECT_EQ(tilesOf(own->handObjects()), "9m1m5s2p3p1p8m7m6m5m4m3m2m");

    table.feed("0 tsumo A0 69 7p");
    EXPECT_TRUE(own->hasTurnMarkFlag());
    table.feed("0 sutehai A0 5s");
    EXPECT_FALSE(own->hasTurnMarkFlag());
    // Sorted once the discard is placed; the drawn 7p joins the sorted hand.
    EXPECT_EQ(tilesOf(own->handObjects()), "1m2m3m4m5m6m7m8m9m1p2p3p7p");
    EXPECT_NE(own->playerFlags() & Player::handLaidOut, 0u);
    std::vector<const tov::mj::Tile*> shown(own->handTiles());
    EXPECT_EQ(shown.size(), 13u);
    ASSERT_EQ(own->riverObjects().size(), 1u);
    EXPECT_EQ(own->riverObjects()[0]->tile()->text(), "5s");
    // Compares pointers: the sight must hold the very object that lies in the river, not another
    // one with the same tile.
    EXPECT_EQ(table.sight->lastDiscard(), own->riverObjects()[0]);
    // The hand slots follow the layout's hand transform.
    for (std::size_t i = 0; i < own->handObjects().size(); ++i) {
        expectNear(placeOf(*own->handObjects()[i]),
            glm::vec3(own->handLocator(static_cast<std::int32_t>(i), 0.0f).getMatrix()[3]), "hand slot");
    }
}

TEST(BattlePlayer, RiverRowsByWallCountAndTheRiichiTileLiesSideways)
{
    // With four rows the river starts 1.3 earlier, which is half of a 2.6 row. The last row then
    // begins at 3 * 2.6 - 1.3 = 6.5, against 2 * 2.6 = 5.2 with three rows.
    const struct {
        int wall;
        int rows;
        float zShift;
    } cases[] = { { 69, 3, 0.0f }, { 92, 4, -1.3f } };
    for (const auto& c : cases) {
        Table table;
        table.startHand();
        table.feed("0 haipai C0 xxxxxxxxxxxxxxxxxxxxxxxxxx");
        const auto across = table.seat(2);
        const glm::vec3 a = kren::battle::anchorA();
        // Twenty discards overfill both row layouts, since three rows of six hold 18 and the
        // fourth row begins at index 18. Even turns throw the drawn tile and odd turns throw from
        // the hand; turn 1 also declares riichi.
        for (int i = 0; i < 20; ++i) {
            table.feed("0 tsumo C0 " + std::to_string(c.wall) + " xx");
            table.feed(std::string("0 sutehai C0 ") + (i % 2 == 0 ? "1z tsumogiri" : "2z")
                + (i == 1 ? " richi" : ""));
        }
        EXPECT_EQ(across->riverRows(), c.rows) << c.wall;
        ASSERT_EQ(across->riverObjects().size(), 20u);
        // C0 sits opposite the own seat. Undoing its seat matrix expresses the river in the seat's
        // own frame, where offsets can be measured from anchorA without regard to rotation.
        const glm::mat4 seatFrame = across->seatMatrix();
        const auto local = [&](int i) {
            return glm::vec3(glm::inverse(seatFrame) * glm::vec4(placeOf(*across->riverObjects()[i]), 1.0f));
        };
        expectNear(local(0), a + glm::vec3(0.0f, 0.0f, c.zShift), "first discard");
        // The riichi declaration: 0.3 further on x and z, the next one 2.6 on.
        expectNear(local(1), a + glm::vec3(2.0f + 0.3f, 0.0f, c.zShift + 0.3f), "riichi discard");
        // The sideways tile widens its row: this discard sits at 2.3 + 2.3 = 4.6, not at the plain
        // third step of 4.0.
        expectNear(local(2), a + glm::vec3(2.0f + 2.6f, 0.0f, c.zShift), "after riichi");
        // Index 6 opens the second row, at x 0 again, so the extra width of the riichi tile does
        // not carry over from the first row.
        expectNear(local(6), a + glm::vec3(0.0f, 0.0f, c.zShift + 2.6f), "second row");
        // The last row takes every further tile.
        const int lastRowStart = (c.rows - 1) * 6;
        expectNear(
            local(lastRowStart), a + glm::vec3(0.0f, 0.0f, c.zShift + 2.6f * (c.rows - 1)), "last row");
        // With three rows the last one starts at index 12, so tile 19 is 7 steps along at x 14.0.
        // With four it starts at 18 and the tile is one step along at x 2.0.
        expectNear(local(19), a + glm::vec3(2.0f * (19 - lastRowStart), 0.0f, c.zShift + 2.6f * (c.rows - 1)),
            "last tile");
        // Tsumogiri discards are tinted.
        EXPECT_EQ(across->riverObjects()[0]->colour(), glm::vec4(1.0f, 1.0f, 0.6f, 1.0f));
        // Turn 1 threw from the hand, so its tile keeps the plain white colour.
        EXPECT_EQ(across->riverObjects()[1]->colour(), glm::vec4(1.0f));
        // A hidden hand keeps its size: each draw is discarded again.
        EXPECT_EQ(across->handObjects().size(), 13u);
    }
}

TEST(BattlePlayer, CalledMeldsTakeTheirTilesAndTheCalledDiscardSideways)
{
    // The sideways slot shows whom the tile was called from. Seen from A0, D0 sits on the left and
    // gives slot 0, C0 opposite gives the middle slot, and B0 on the right gives the last.
    const struct {
        const char* discarder;
        int sideways;
    } cases[] = { { "D0", 0 }, { "C0", 1 }, { "B0", 2 } };
    for (const auto& c : cases) {
        Table table;
        table.startHand();
        table.feed(std::string("0 haipai A0 ") + "1m1m1m2m3m4m5m6m7m8m9m1p2p");
        table.feed(std::string("0 haipai ") + c.discarder + " xxxxxxxxxxxxxxxxxxxxxxxxxx");
        table.feed(std::string("0 tsumo ") + c.discarder + " 60 xx");
        table.feed(std::string("0 sutehai ") + c.discarder + " 1m");
        // The brackets hold the tiles that come out of the caller's hand; the tile after them is
        // the discard being called.
        table.feed("0 open A0 (1m1m) 1m");
        const auto own = table.seat(0);
        ASSERT_EQ(own->melds().size(), 1u) << c.discarder;
        const auto& meld = *own->melds()[0];
        EXPECT_EQ(meld.sidewaysIndex(), c.sideways) << c.discarder;
        ASSERT_EQ(meld.objects().size(), 3u);
        EXPECT_NE(
            meld.objects()[static_cast<std::size_t>(c.sideways)]->marks() & HaiObject::calledCopyMark, 0u);
        // Two of the three 1m go into the meld, so 13 - 2 = 11 tiles stay and the row now begins
        // with the one 1m left, followed by 2m.
        EXPECT_EQ(own->handObjects().size(), 11u) << c.discarder;
        EXPECT_EQ(tilesOf(own->handObjects()).substr(0, 4), "1m2m") << c.discarder;
        // The meld's first slot: 1.3 in for a tile from the left, 1.0 for an upright one.
        const glm::vec3 origin(meld.origin()[3]);
        const glm::vec3 first = placeOf(*meld.objects()[0]) - origin;
        // Slots are measured to the tile's centre. A sideways tile lies with its 2.6 length along
        // the row, so its centre is 1.3 in; an upright one is 2.0 wide, so its centre is 1.0 in.
        EXPECT_NEAR(first.x, c.sideways == 0 ? 1.3f : 1.0f, 1e-3f) << c.discarder;
        // The meld begins its full width before anchorB: two upright tiles and one sideways tile
        // take 2.0 + 2.0 + 2.6 = 6.6.
        EXPECT_NEAR(origin.x, kren::battle::anchorB().x - 6.6f, 1e-3f);
        EXPECT_EQ(table.sight->effects.back(), Player::meldSound);
    }
}

glm::vec3 inMeld(const kren::battle::Mentsu& meld, std::size_t i)
{
    // Undoes the meld's whole origin transform, rotation included, so the slots can be compared as
    // plain offsets within the meld.
    return glm::vec3(glm::inverse(meld.origin()) * glm::vec4(placeOf(*meld.objects()[i]), 1.0f));
}

TEST(BattlePlayer, AConcealedQuadAndAnAddedQuad)
{
    Table table;
    table.startHand();
    table.feed("0 haipai A0 1m1m1m1m2m3m4m5m6m7m8m9m9p");
    table.feed("0 tsumo A0 60 9p");
    // No tile follows the brackets, so nothing was called from another seat and the meld has no
    // sideways index to report.
    table.feed("0 open A0 (1m1m1m1m)");
    const auto own = table.seat(0);
    ASSERT_EQ(own->melds().size(), 1u);
    const auto& closed = *own->melds()[0];
    EXPECT_EQ(closed.sidewaysIndex(), kren::battle::Mentsu::noCalledTile);
    ASSERT_EQ(closed.objects().size(), 4u);
    // Face down at 0 and 2, the middle pair sideways one behind the other.
    const glm::vec3 slots[]
        = { { 1.0f, 0.0f, -1.3f }, { 3.3f, 0.0f, -1.0f }, { 5.6f, 0.0f, -1.3f }, { 3.3f, 0.0f, -3.0f } };
    // The x values add up from the tile sizes: the first centre is at 1.0, the sideways pair at
    // 2.0 + 1.3 = 3.3, and the last at 4.6 + 1.0 = 5.6. The fourth object is the rear one of the
    // pair, one tile width further back at -1.0 - 2.0 = -3.0.
    for (std::size_t i = 0; i < 4; ++i) {
        expectNear(inMeld(closed, i), slots[i], "closed quad");
    }
    // Thirteen dealt and one drawn make 14, and the quad takes four of them.
    EXPECT_EQ(own->handObjects().size(), 10u);

    // A pon from the left, then its added quad lies behind the sideways tile.
    Table second;
    second.startHand();
    second.feed("0 haipai A0 1m1m1m2m3m4m5m6m7m8m9m9p9p");
    second.feed("0 haipai D0 xxxxxxxxxxxxxxxxxxxxxxxxxx");
    second.feed("0 tsumo D0 60 xx");
    second.feed("0 sutehai D0 9p");
    second.feed("0 open A0 (9p9p) 9p");
    second.feed("0 sutehai A0 2m");
    second.feed("0 tsumo A0 59 9p");
    // Square brackets name the pon already on the table, and the tile after them is the one added
    // from the hand.
    second.feed("0 open A0 [9p9p9p] 9p");
    const auto caller = second.seat(0);
    // The quad grows out of the existing pon, so there is still one meld, now with four objects.
    ASSERT_EQ(caller->melds().size(), 1u);
    const auto& quad = *caller->melds()[0];
    ASSERT_EQ(quad.objects().size(), 4u);
    EXPECT_EQ(quad.sidewaysIndex(), 0);
    expectNear(inMeld(quad, 0), glm::vec3(1.3f, 0.0f, -1.0f), "called tile");
    expectNear(inMeld(quad, 3), glm::vec3(1.3f, 0.0f, -3.0f), "added tile");
    EXPECT_EQ(quad.objects()[3]->tile()->text(), "9p");
    // The hand goes from 13 to 11 with the pon, to 10 with the 2m discard, to 11 with the draw,
    // and back to 10 once the drawn 9p joins the quad.
    EXPECT_EQ(tilesOf(caller->handObjects()), "1m1m1m3m4m5m6m7m8m9m");
}

TEST(BattlePlayer, AShownHandTurnsFaceUpAndANotenHandLiesDown)
{
    Table table;
    table.startHand();
    table.feed("0 haipai B0 xxxxxxxxxxxxxxxxxxxxxxxxxx");
    // Without brackets the command shows the whole hand, turning the hidden tiles into the named
    // ones.
    table.feed("0 open B0 1m2m3m4m5m6m7m8m9m1p1p2p3p");
    const auto other = table.seat(1);
    EXPECT_EQ(tilesOf(other->handObjects()), "1m2m3m4m5m6m7m8m9m1p1p2p3p");
    EXPECT_EQ(table.sight->effects.back(), Player::openHandSound);
    const float halfPi = std::numbers::pi_v<float> / 2.0f;
    // The second argument of handLocator is the tilt: minus a quarter turn puts the tile face up,
    // plus a quarter turn puts it face down. Slot 4 stands for the row.
    expectNear(placeOf(*other->handObjects()[4]), glm::vec3(other->handLocator(4, -halfPi).getMatrix()[3]),
        "face up");
    other->layDownHand();
    expectNear(placeOf(*other->handObjects()[4]), glm::vec3(other->handLocator(4, halfPi).getMatrix()[3]),
        "face down");
}

TEST(BattlePlayer, HiddenTilesAreShownFromAnyButTheDrawnPosition)
{
    // The called tiles of another seat come out of its hidden hand at random positions, never the
    // drawn (last) one; over many hands every other position occurs.
    std::map<int, int> positions;
    for (int round = 0; round < 40; ++round) {
        Table table;
        table.startHand();
        table.feed("0 haipai B0 xxxxxxxxxxxxxxxxxxxxxxxxxx");
        table.feed("0 tsumo B0 60 xx");
        const auto other = table.seat(1);
        // This must be a copy taken before the discard. The thrown object leaves the hand, and its
        // old position can be found only in the earlier list.
        const std::vector<std::shared_ptr<HaiObject>> before = other->handObjects();
        table.feed("0 sutehai B0 7p");
        const auto& thrown = other->riverObjects().at(0);
        const auto at = std::find(before.begin(), before.end(), thrown) - before.begin();
        ++positions[static_cast<int>(at)];
        EXPECT_EQ(thrown->tile()->text(), "7p");
    }
    // Index 13 is the drawn tile, the last of 14. The discard was not marked tsumogiri, so it must
    // not come from there.
    EXPECT_EQ(positions.count(13), 0u);
    // Asking for just four different positions tells a random pick from a fixed one without
    // depending on a particular sequence of random numbers.
    EXPECT_GT(positions.size(), 3u);
}

TEST(BattlePlayer, TakingFromAHandOfOneHiddenTileGivesThatTile)
{
    Table table;
    table.startHand();
    table.feed("0 haipai B0 xx");
    const auto other = table.seat(1);
    ASSERT_EQ(other->handObjects().size(), 1u);
    const auto only = other->handObjects()[0];
    // With one tile the last position is also the only one, so the rule that spares the drawn
    // position has to give way. The same object comes back and now carries the asked tile.
    EXPECT_EQ(other->takeHandTile(tov::mj::parseTile("3s")), only);
    EXPECT_EQ(only->tile()->text(), "3s");
    EXPECT_TRUE(other->handObjects().empty());
    // An empty hand gives null instead of a new object, and taking a discard below does the same.
    EXPECT_EQ(other->takeHandTile(tov::mj::parseTile("3s")), nullptr);
    tov::mj::DiscardRecord record;
    record.tile = tov::mj::parseTile("4s");
    EXPECT_EQ(other->takeDiscardTile(record), nullptr);
}

TEST(BattlePlayer, PointsAccountKindsAndNameColour)
{
    Table table("A0");
    table.feed("0 point A0 =25000");
    table.feed("0 point B0 =31000");
    table.feed("0 point B0 -1000");
    const auto own = table.seat(0);
    const auto other = table.seat(1);
    // "=" sets the points and a signed value adds to them: B0 has 31000 - 1000 = 30000, which is
    // 5000 more than the local 25000.
    EXPECT_EQ(other->pointDiffToLocal().toString(), "5000");
    // The two "=" lines for A0 and B0 are not reported as additions; only the signed change is.
    ASSERT_EQ(table.sight->added.size(), 1u);
    EXPECT_EQ(table.sight->added[0].first, 1);
    EXPECT_EQ(table.sight->added[0].second, "-1000");
    EXPECT_TRUE(own->pointsReady());
    EXPECT_TRUE(other->pointsReady());
    EXPECT_FALSE(table.seat(2)->pointsReady());

    const struct {
        const char* stored;
        const char* asked;
        bool matches;
    } kinds[] = { { "user", "user", true }, { "masked", "user", true }, { "dev", "user", true },
        { "qa", "user", true }, { "member", "user", false }, { "member", "member", true },
        { "user", "member", false }, { "pro", "user", false } };
    // Asking for "user" also accepts the stored kinds masked, dev and qa. The other pairs need the
    // same word on both sides, and the match does not run the other way: a stored "user" is no
    // "member".
    for (const auto& k : kinds) {
        other->setAccountKind(k.stored);
        EXPECT_EQ(other->matchesAccountKind(k.asked), k.matches) << k.stored << " " << k.asked;
    }

    EXPECT_TRUE(other->keepNameColour(glm::vec4(0.8f, 0.6f, 0.4f, 1.0f)));
    // An all-zero colour is refused and leaves the earlier one in place, as the last colour check
    // in this test shows.
    EXPECT_FALSE(other->keepNameColour(glm::vec4(0.0f)));
    other->setDisconnected(true);
    // A disconnected seat's name is dimmed to half in red, green and blue while alpha stays at 1.
    // The kept colour is not overwritten, so it returns on reconnecting.
    EXPECT_EQ(other->nameColour(), glm::vec4(0.4f, 0.3f, 0.2f, 1.0f));
    EXPECT_FALSE(other->showsDisconnected()); // not before the game starts
    table.feed("0 gamestart");
    EXPECT_TRUE(other->showsDisconnected());
    other->setDisconnected(false);
    EXPECT_FALSE(other->showsDisconnected());
    EXPECT_EQ(other->nameColour(), glm::vec4(0.8f, 0.6f, 0.4f, 1.0f));

    // The final result's point values: value A against the local seat's.
    table.feed("0 _ex_ finalpoint A0 +12 -3 B0 20 0");
    // Each seat is followed by two values and the first one counts here: 20 - 12 = 8. The second
    // values would have given 0 - (-3) = 3.
    EXPECT_EQ(other->finalPointDiffToLocal().toString(), "8");

    other->setBlinkPhase(true);
    EXPECT_TRUE(other->showsPointDiff());
    own->setBlinkPhase(true);
    // The local seat has no difference to itself to show, so its blink phase has no effect here.
    EXPECT_FALSE(own->showsPointDiff());
    table.startHand();
    EXPECT_EQ(own->seatWindLabel(), std::string(kren::battle::tileLabel(tov::mj::parseTile("1z"))) + "家");
}

// ---------------------------------------------------------------------------------------------
// Input

struct LocalHand : Table {
    // Leaves the local seat with 14 tiles, the drawn 7p last, and a discard prompt open, which is
    // the state most input tests start from.
    explicit LocalHand(std::int32_t layout = 0)
        : Table("A0", layout)
    {
        startHand();
        feed(std::string("0 haipai A0 ") + ownHand);
        feed("0 tsumo A0 69 7p");
        // The client's answers repeat the number that leads the prompt, which is why the expected
        // lines below begin with "1".
        feed("1 sutehai? 7p");
        // Empties the log, so a test sees only the answers to its own input.
        sent();
    }
    std::shared_ptr<Player> own() const { return seat(0); }
};

TEST(BattleInput, AClickIsAReleaseOnThePressedTileWithinTheHoldTime)
{
    const struct {
        double held;
        bool sends;
    } cases[] = { { 0.0, true }, { 0.39, true }, { 0.4, false }, { 0.6, false } };
    for (const auto& c : cases) {
        LocalHand table;
        const glm::ivec2 at = table.pixel(3.0f, 0.0f);
        table.input(zek::event::InputEvent::Down, at);
        EXPECT_EQ(table.own()->pressedIndex(), 3);
        // Time passes for the seat only through update, so the hold is simulated exactly. The
        // limit is exclusive: 0.39 still clicks and 0.4 no longer does.
        table.own()->update(c.held);
        table.input(zek::event::InputEvent::Up, at);
        const auto lines = table.sent();
        if (c.sends) {
            ASSERT_EQ(lines.size(), 1u) << c.held;
            EXPECT_EQ(lines[0], "1 sutehai 4m") << c.held;
            EXPECT_EQ(table.own()->pendingDiscardIndex(), 3);
            EXPECT_NE(table.own()->handObjects()[3]->marks() & HaiObject::chosenMark, 0u);
        } else {
            EXPECT_TRUE(lines.empty()) << c.held;
        }
        // The release ends the press whether or not it counted as a click.
        EXPECT_EQ(table.own()->pressedIndex(), -1);
    }
}

TEST(BattleInput, TheDrawnTileIsThrownAsTsumogiriWithRiichiLast)
{
    LocalHand table;
    table.sight->riichi = true;
    const glm::ivec2 at = table.pixel(13.0f, 0.0f);
    table.input(zek::event::InputEvent::Down, at);
    table.input(zek::event::InputEvent::Up, at);
    // Slot 13 is the drawn tile, so the answer says tsumogiri, and the riichi toggle adds its word
    // after that.
    EXPECT_EQ(table.sent(), std::vector<std::string> { "1 sutehai 7p tsumogiri richi" });
}

TEST(BattleInput, HitTestSlotsOfEachLayout)
{
    // Layout 0 slots reach half a step to each side of the centre, so 0.45 hits and 0.55 misses or
    // falls on the neighbour. In layout 2 a step is 2.0 * 1.85 = 3.7 units, so the 0.37 gap is a
    // tenth of a step: the edge before the drawn tile moves from 12.5 to 12.6, which the 12.55 and
    // 12.65 cases straddle.
    const struct {
        std::int32_t layout;
        float across;
        float up;
        int index;
    } cases[] = {
        { 0, -0.45f, 0.0f, 0 },
        { 0, -0.55f, 0.0f, -1 },
        { 0, 0.55f, 0.0f, 1 },
        { 0, 13.4f, 0.0f, 13 },
        { 0, 13.6f, 0.0f, -1 }, // past the last slot
        { 0, 2.0f, 0.45f, 2 },
        { 0, 2.0f, 0.55f, -1 },
        { 0, 2.0f, -0.55f, -1 },
        { 2, 0.0f, 0.0f, 0 },
        { 2, 2.0f, 0.35f, 2 },
        { 2, 2.0f, 0.4f, -1 },
        { 2, 14.3f, 0.0f, 13 }, // up to one width past the last slot
        // The drawn tile stands 0.37 apart: the first 0.37 of its slot is the tile before it.
        { 2, 12.55f, 0.0f, 12 },
        { 2, 12.65f, 0.0f, 13 },
    };
    for (const auto& c : cases) {
        LocalHand table(c.layout);
        table.own()->hitTest(table.pixel(c.across, c.up));
        EXPECT_EQ(table.own()->hoverIndex(), c.index) << c.layout << " " << c.across << " " << c.up;
        if (c.index >= 0) {
            EXPECT_NE(
                table.own()->handObjects()[static_cast<std::size_t>(c.index)]->marks() & HaiObject::hoverMark,
                0u);
        }
    }
}

TEST(BattleInput, AnUpwardDragThrowsTheTileAtFullLift)
{
    // The rise is in pixels, and a full lift takes 38.918919 of them in layout 0 and 72 in layout
    // 2. Thus 38 gives about 0.98 and sends nothing, while 39 passes 1 and throws.
    const struct {
        std::int32_t layout;
        int rise;
        bool sends;
    } cases[] = { { 0, 38, false }, { 0, 39, true }, { 2, 71, false }, { 2, 72, true }, { 0, -60, false } };
    for (const auto& c : cases) {
        LocalHand table(c.layout);
        const glm::ivec2 at = table.pixel(5.0f, 0.0f);
        table.input(zek::event::InputEvent::Down, at);
        // There is no Up event in this test: the throw happens during the move itself, as soon as
        // the lift is full.
        table.input(zek::event::InputEvent::Move, at + glm::ivec2(0, c.rise));
        const auto lines = table.sent();
        if (c.sends) {
            EXPECT_EQ(lines, std::vector<std::string> { "1 sutehai 6m" }) << c.layout << " " << c.rise;
        } else {
            EXPECT_TRUE(lines.empty()) << c.layout << " " << c.rise;
            const float lift = table.own()->handObjects()[5]->lift();
            // Below full lift the tile follows the pointer in proportion, and a downward drag is
            // held at 0 instead of going negative.
            EXPECT_NEAR(lift, std::max(0.0f, c.rise / (c.layout == 2 ? 72.0f : 38.918919f)), 1e-3f);
        }
    }
}

TEST(BattleInput, DraggingSidewaysMovesThePressAndOutsideTheDiscardPromptNothingIsThrown)
{
    LocalHand table;
    table.input(zek::event::InputEvent::Down, table.pixel(2.0f, 0.0f));
    table.input(zek::event::InputEvent::Move, table.pixel(2.0f, 0.0f) + glm::ivec2(0, 20));
    // The pointer is 20 pixels up when it crosses to the next tile. That height must not count as
    // lift for tile 3.
    table.input(zek::event::InputEvent::Move, table.pixel(3.0f, 0.0f) + glm::ivec2(0, 20));
    EXPECT_EQ(table.own()->pressedIndex(), 3);
    // The lift starts again from where the pointer came onto the tile.
    table.input(zek::event::InputEvent::Move, table.pixel(3.0f, 0.0f) + glm::ivec2(0, 40));
    // Only the rise from 20 to 40 counts, which gives about 0.51. The tolerance of 0.03 leaves
    // room for roughly one pixel of rounding.
    EXPECT_NEAR(table.own()->handObjects()[3]->lift(), 20.0f / 38.918919f, 0.03f);
    EXPECT_TRUE(table.sent().empty());

    // A call prompt replaces the discard prompt. The 300 pixel drag that follows is far beyond
    // full lift, so the prompt alone decides that nothing is thrown.
    table.feed("2 naki? 4m pon");
    table.input(zek::event::InputEvent::Move, table.pixel(3.0f, 0.0f) + glm::ivec2(0, 300));
    table.input(zek::event::InputEvent::Up, table.pixel(3.0f, 0.0f) + glm::ivec2(0, 300));
    EXPECT_TRUE(table.sent().empty());
}

TEST(BattleInput, AnAutomaticAnswerNamesItsTile)
{
    LocalHand table;
    // There is no 9s in this hand, so nothing is hovered and no answer goes out. The 2p below is
    // in the hand and is sent at once, without any pointer input.
    table.own()->selectTileByTile(tov::mj::parseTile("9s"));
    EXPECT_EQ(table.own()->hoverIndex(), -1);
    EXPECT_TRUE(table.sent().empty());
    table.own()->selectTileByTile(tov::mj::parseTile("2p"));
    EXPECT_EQ(table.sent(), std::vector<std::string> { "1 sutehai 2p" });
}

TEST(BattleInput, NoInputOutsideAHand)
{
    LocalHand table;
    // The discard prompt is still open here, so the cleared flag alone must stop both the hover
    // and the click.
    table.sight->flags = 0;
    table.input(zek::event::InputEvent::Move, table.pixel(2.0f, 0.0f), false);
    EXPECT_EQ(table.own()->hoverIndex(), -1);
    table.input(zek::event::InputEvent::Down, table.pixel(2.0f, 0.0f));
    table.input(zek::event::InputEvent::Up, table.pixel(2.0f, 0.0f));
    EXPECT_TRUE(table.sent().empty());
}

TEST(BattleInput, CallCandidatesAreSentOrPicked)
{
    LocalHand table;
    const auto own = table.own();
    using tov::mj::Tiles;
    // One pon candidate: sent at once.
    EXPECT_FALSE(own->beginCall(tov::kCmdPon, { Tiles("1m1m") }));
    EXPECT_EQ(table.sent(), std::vector<std::string> { "1 pon 1m1m" });
    // Quads by size.
    EXPECT_FALSE(own->beginCall(tov::kCmdKan, { Tiles("1m1m1m1m") }));
    EXPECT_FALSE(own->beginCall(tov::kCmdKan, { Tiles("1m") }));
    EXPECT_FALSE(own->beginCall(tov::kCmdKan, { Tiles("1m1m1m") }));
    // The number of tiles in the candidate picks the command: four give ankan, a single tile gives
    // kakan, and three give kan. In these cases beginCall returns false, because it sent the
    // answer and left no pick open.
    EXPECT_EQ(table.sent(), (std::vector<std::string> { "1 ankan 1m1m1m1m", "1 kakan 1m", "1 kan 1m1m1m" }));

    // Two chi candidates open a pick over 2m..4m; picking 2m leaves only 2m3m.
    ASSERT_TRUE(own->beginCall(tov::kCmdChi, { Tiles("2m3m"), Tiles("3m5m") }));
    // The range is the first and last hand index that a candidate uses: 2m stands at 1 and the 5m
    // of the second candidate at 4.
    EXPECT_EQ(own->candidateRange(), std::make_pair(1, 4));
    const auto& hand = own->handObjects();
    EXPECT_NE(hand[0]->marks() & HaiObject::unselectableMark, 0u);
    EXPECT_EQ(hand[1]->marks() & HaiObject::unselectableMark, 0u);
    // 4m at index 3 lies inside the range but belongs to neither candidate, so it is shut out too.
    EXPECT_NE(hand[3]->marks() & HaiObject::unselectableMark, 0u);
    // An unselectable tile is never hovered.
    own->hitTest(table.pixel(0.0f, 0.0f));
    EXPECT_EQ(own->hoverIndex(), -1);
    table.input(zek::event::InputEvent::Down, table.pixel(2.0f, 0.0f));
    table.input(zek::event::InputEvent::Up, table.pixel(2.0f, 0.0f));
    EXPECT_TRUE(table.sent().empty()); // 3m is in both
    EXPECT_NE(hand[2]->marks() & HaiObject::tiltedMark, 0u);
    table.input(zek::event::InputEvent::Down, table.pixel(1.0f, 0.0f));
    table.input(zek::event::InputEvent::Up, table.pixel(1.0f, 0.0f));
    // The answer carries the candidate's own order, although 3m was picked before 2m.
    EXPECT_EQ(table.sent(), std::vector<std::string> { "1 chi 2m3m" });
    own->cancelCall();
    EXPECT_EQ(own->candidateRange(), std::make_pair(-1, -1));
    for (const auto& object : hand) {
        EXPECT_EQ(
            object->marks() & (HaiObject::pickedMark | HaiObject::tiltedMark | HaiObject::unselectableMark),
            0u);
    }
}

TEST(BattleInput, AChiPickTiltsItsTilesAndShutsOutTheirKind)
{
    Table table;
    table.startHand();
    // 3m appears twice, at 1 and 2, so the test can tell the picked copy from the other one. 5m
    // follows at 3 and 6m at 4.
    table.feed("0 haipai A0 2m3m3m5m6m7m8m9m1p2p3p4p5p");
    table.feed("0 haipai D0 xxxxxxxxxxxxxxxxxxxxxxxxxx");
    table.feed("0 tsumo D0 60 xx");
    table.feed("0 sutehai D0 4m");
    table.feed("1 naki? 4m chi");
    table.sent();
    const auto own = table.seat(0);
    // The client worked out these sets from the hand and the 4m prompt. They are copied into the
    // vector type that beginCall takes.
    std::vector<tov::mj::Tiles> offered(
        table.client->chiCandidates().begin(), table.client->chiCandidates().end());
    ASSERT_EQ(offered.size(), 3u); // 2m3m, 3m5m, 5m6m
    ASSERT_TRUE(own->beginCall(tov::kCmdChi, offered));
    EXPECT_EQ(own->candidateRange(), std::make_pair(0, 4));
    const auto& hand = own->handObjects();
    const auto click = [&](float across) {
        table.input(zek::event::InputEvent::Down, table.pixel(across, 0.0f));
        table.input(zek::event::InputEvent::Up, table.pixel(across, 0.0f));
    };
    click(1.0f); // 3m: two sets remain
    EXPECT_TRUE(table.sent().empty());
    EXPECT_NE(hand[1]->marks() & HaiObject::tiltedMark, 0u);
    EXPECT_NE(hand[2]->marks() & HaiObject::unselectableMark, 0u); // the other 3m
    EXPECT_NE(hand[4]->marks() & HaiObject::unselectableMark, 0u); // 6m is in no remaining set
    click(3.0f); // 5m
    EXPECT_NE(hand[3]->marks() & HaiObject::tiltedMark, 0u);
    // 5m leaves 3m5m as the one set holding both picks, so the answer goes out on this click. The
    // pick stays open afterwards, which lets the next click take 5m back.
    EXPECT_EQ(table.sent(), std::vector<std::string> { "1 chi 3m5m" });
    // A second click on a picked tile puts it back.
    click(3.0f);
    EXPECT_EQ(hand[3]->marks() & (HaiObject::pickedMark | HaiObject::tiltedMark), 0u);
}

TEST(BattleInput, TheRiichiPickOpensForOneCandidateAndDiscardsWithRiichi)
{
    LocalHand table;
    table.sight->riichi = true;
    const auto own = table.own();
    // A lone riichi candidate still opens a pick and sends nothing, unlike a lone pon, so the
    // player has to confirm the discard with a click.
    ASSERT_TRUE(own->beginCall(tov::kCmdSutehai, { tov::mj::Tiles("5m") }));
    EXPECT_TRUE(table.sent().empty());
    table.input(zek::event::InputEvent::Down, table.pixel(4.0f, 0.0f));
    table.input(zek::event::InputEvent::Up, table.pixel(4.0f, 0.0f));
    EXPECT_EQ(table.sent(), std::vector<std::string> { "1 sutehai 5m richi" });
}

TEST(BattleInput, HoldingATileMarksItsKindUntilItLeavesTheHand)
{
    LocalHand table;
    const auto own = table.own();
    // The two updates add up to 0.5, beyond the 0.4 click limit, so the release that follows
    // throws nothing.
    const auto hold = [&](float across) {
        table.input(zek::event::InputEvent::Down, table.pixel(across, 0.0f));
        own->update(0.25);
        own->update(0.25);
        table.input(zek::event::InputEvent::Up, table.pixel(across, 0.0f));
    };
    hold(0.0f);
    EXPECT_TRUE(table.sent().empty()); // a hold is no click
    ASSERT_EQ(own->callFilter().size(), 1u);
    EXPECT_EQ(own->callFilter()[0]->text(), "1m");
    EXPECT_NE(own->handObjects()[0]->marks() & HaiObject::wobbleMark, 0u);
    // The first mark must not end with the mark sound; adding a second kind below does play it.
    EXPECT_TRUE(table.sight->effects.empty() || table.sight->effects.back() != Player::markSound);
    hold(1.0f);
    EXPECT_EQ(own->callFilter().size(), 2u);
    ASSERT_FALSE(table.sight->effects.empty());
    EXPECT_EQ(table.sight->effects.back(), Player::markSound);
    // Holding a tile of a marked kind again takes the mark off, so the filter shrinks from two
    // kinds to one and 2m remains.
    hold(0.0f);
    EXPECT_EQ(own->callFilter().size(), 1u);
    EXPECT_EQ(table.sight->effects.back(), Player::unmarkSound);
    EXPECT_EQ(own->handObjects()[0]->marks() & HaiObject::wobbleMark, 0u);

    // callUsesFilter: 2m is marked; a pon of 9m uses no marked kind, a chi on 3m does.
    EXPECT_FALSE(own->callUsesFilter(tov::mj::parseTile("9m"), true, false, false));
    // The flags after the tile name the kind of call, here chi. A run through 3m can use the
    // marked 2m, so the call counts.
    EXPECT_TRUE(own->callUsesFilter(tov::mj::parseTile("3m"), false, true, false));
    own->clearCallFilter();
    // An empty filter restricts nothing: the pon of 9m that was turned down above now passes.
    EXPECT_TRUE(own->callUsesFilter(tov::mj::parseTile("9m"), true, false, false));

    // The mark goes when its kind leaves the hand.
    hold(4.0f);
    ASSERT_EQ(own->callFilter().size(), 1u);
    table.feed("0 sutehai A0 5m");
    // The hand held a single 5m, so the discard removes the whole kind. An update with no time
    // passed is enough for the mark to be gone.
    own->update(0.0);
    EXPECT_TRUE(own->callFilter().empty());

    // Outside ordinary mode nothing is marked.
    table.sight->ordinary = false;
    hold(0.0f);
    EXPECT_TRUE(own->callFilter().empty());
}

} // namespace
