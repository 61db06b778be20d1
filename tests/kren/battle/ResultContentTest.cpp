// The result panels on the pack's own battle level: what a won hand, a drawn hand and the final
// standings put into the level's objects and the models they make, the point changes of a hand
// reaching their rows through the seat player, and the level panel's count. The context's client is
// the real one, so the panels read the own user, the area and the user records as in the game.

#include "../support/ClientFixture.h"
#include "BattleUiFixture.h"

#include "engine/model/MeshObject.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/event/FinishGameEvent.h"
#include "tov/Command.h"
#include "tov/mj/Tile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kren::battle::Result;
using krentest::Object;
using krentest::textOf;
using tov::Bignum;

// The number 59538644 serves twice: it is the id of the win group and, inside that group, the id
// of the object with the hand's header. Groups and objects are looked up through different calls,
// so the two uses do not meet.
constexpr std::uint32_t winGroup = 59538644;
constexpr std::uint32_t tableGroup = 1108590160;
constexpr std::uint32_t levelGroup = 1540084136;
// The clip ids are compared with currentAnimationId(): clipAppear while an object enters,
// clipShown once that clip has ended, clipGone for a button that is not offered. The number of
// clipGone is also the object id of the minimise button in the win group, so read it by where it
// is used.
constexpr std::uint32_t clipAppear = 1351305769;
constexpr std::uint32_t clipShown = 1148962257;
constexpr std::uint32_t clipGone = 1019657199;
// Seat n belongs to user ownId + n, which gives the users 10 to 13. The fixture and the follow
// checks both build on this sum.
constexpr std::uint32_t ownId = 10;

// A UI context whose client is the real one over a recording web service.
using ClientUiContext = krentest::WithRealClient<krentest::UiTestContext>;

// The result texts are added to the fixture's defaults. insert leaves a key that is already there
// untouched, so a default text with the same id would win over the one given here. The numbered
// braces are places for values: "change {1}" is later read back as "change +3".
std::map<std::uint32_t, std::string> resultTexts()
{
    auto texts = krentest::BattleUiTable::defaultTexts();
    texts.insert({ { 1134244490, "win" }, { 176133064, "draw" }, { 300173456, "hide" },
        { 1488142988, "show" }, { 2031321127, "fu" }, { 1109778350, "han" }, { 625858359, "mangan" },
        { 98142865, "follow" }, { 917948094, "follows" }, { 2038836351, "{1}/{2}" }, { 419678911, "level" },
        { 727230355, "points" }, { 1278775464, "of" }, { 131509622, "change {1}" },
        { 777363743, "level up" } });
    return texts;
}

// A mesh of the object is drawn: found, visible and not hidden.
bool shows(const Object& object, std::uint32_t mesh)
{
    // An object without such a mesh counts as not showing it, so a false answer does not tell a
    // missing mesh from a hidden one.
    const auto found = object->findMeshObject(mesh, 0);
    return found && found->isVisible();
}

// glm stores matrices by column, so index 3 is the translation; narrowing it to vec3 drops the
// fourth component. Comparing two such vectors compares places and ignores rotation and scale.
glm::vec3 placeOf(const Object& object)
{
    return glm::vec3(object->locator().getMatrix()[3]);
}

// A set-up level with a real client and four seated players, ready for the level's show calls. The
// users exist as ids on the players at first; a test that needs their records in the client calls
// storeUsers() before it shows the standings.
struct ResultLevel {
    ResultLevel()
        : table(resultTexts(),
            [](krentest::ManualClock clock) { return std::make_shared<ClientUiContext>(clock); })
    {
        // The cast is unchecked and holds because the factory passed to the table just above made
        // a ClientUiContext. Another context type there would make this undefined behaviour.
        client = static_cast<ClientUiContext&>(*table.ui.context).realClient;
        table.level->setup();
        const char* names[] = { "east", "south", "west", "north" };
        const char* winds[] = { "1z", "2z", "3z", "4z" };
        for (const std::int32_t seat : { 0, 1, 2, 3 }) {
            auto player = std::make_shared<kren::battle::Player>(table.host, seat);
            player->setUserId(ownId + static_cast<std::uint32_t>(seat));
            player->setAccountKind("user");
            player->setName(names[seat]);
            player->setSeatWind(tov::mj::parseTile(winds[seat]));
            player->setLevel(5);
            // Players are kept under their seat number, the key that player() reads with at(), so
            // a seat outside 0 to 3 throws instead of giving an empty player.
            static_cast<krentest::FakeBattleSight&>(*table.host).players[seat] = player;
        }
        // This link lets a point change that starts at a player arrive at the level's result
        // panel. Without it the rows checked in the point test would stay empty.
        table.host->ui = table.level;
        // taken() hands over the recorded sound ids and empties the record, so what the setup
        // caused does not appear in a later comparison.
        table.level->taken();
    }
    std::shared_ptr<kren::battle::Player> player(std::int32_t seat)
    {
        return static_cast<krentest::FakeBattleSight&>(*table.host).players.at(seat);
    }
    std::shared_ptr<zek::level::LevelGroup> group(std::uint32_t id) { return table.level->findGroup(id); }
    // The users of the table as the client knows them; the first is the own one.
    void storeUsers()
    {
        client->requestSetGame(1, "S-1", ownId + 1); // a private game in an area that shows level progress
        static_cast<ClientUiContext&>(*table.ui.context).web->playerId = ownId;
        for (const std::int32_t seat : { 0, 1, 2, 3 }) {
            auto user = std::make_shared<kren::client::UserInfo>(ownId + static_cast<std::uint32_t>(seat));
            user->type = "user";
            // The own record has level 25, the level the finish message names in the count-up
            // test, while the other users have the same level 5 as the players. The records are
            // separate from the players, whose level the constructor set.
            user->setLevel(seat == 0 ? 25 : 5);
            user->followMax = 10;
            client->storeUserInfo(user, { 1, 0, 0 });
        }
    }

    // The table is built before the client pointer can be taken from its context. Members are
    // destroyed in reverse order, so the client reference is given up before the table goes.
    krentest::BattleUiTable table;
    std::shared_ptr<kren::client::Client> client;
};

// Builds the arguments in the order the win panel reads them: two fixed ones, the fu, then a name
// and a han for each yaku. No han total is passed; the header has to add it up, as in 1 + 2 for
// "30fu 3han 3900", where 3900 is the second argument.
tov::Command agari(const std::string& fu, const std::vector<std::pair<std::string, std::string>>& yaku)
{
    tov::Command command;
    command.addArg("A0");
    command.addArg("3900");
    command.addArgString(fu);
    for (const auto& [name, han] : yaku) {
        command.addArgString(name);
        command.addArgString(han);
    }
    return command;
}

// One hand and what the panel must make of it. hanCells runs parallel to yaku and is read with the
// same index, so both need the same length. scrollMinY is 0 for a list that fits its view and
// negative by the amount that hangs below it.
struct WinCase {
    std::string fu;
    std::vector<std::pair<std::string, std::string>> yaku;
    std::string header;
    std::vector<std::string> hanCells;
    float scrollMinY;
};

TEST(ResultContentTest, AWinFillsItsTitleHeaderAndYakuRows)
{
    // With fu "0" the header is the limit name alone and the han cells stay blank, although both
    // yaku carry a han. In the ten-row case the last row's centre is at -42 and half a row is 18,
    // so its lower edge, and with it the scroll limit, is at -60.
    const std::vector<WinCase> cases {
        { "30", { { "riichi", "1" }, { "pinfu", "2" } }, "30fu 3han 3900", { "1han", "2han" }, 0.0f },
        { "0", { { "a", "1" }, { "b", "1" } }, "mangan", { "", "" }, 0.0f },
        // Ten rows reach below the 300-pixel view: the last one at 300 - 18 - 9 x 36 = -42.
        { "40",
            { { "1", "1" }, { "2", "1" }, { "3", "1" }, { "4", "1" }, { "5", "1" }, { "八八一和了", "1" },
                { "7", "1" }, { "8", "1" }, { "9", "1" }, { "10", "1" } },
            "40fu 10han 3900", std::vector<std::string>(10, "1han"), -60.0f },
    };
    // One level serves all cases, so the second and third also check that a new win replaces the
    // rows and texts of the one before.
    ResultLevel t;
    for (const WinCase& c : cases) {
        t.table.level->showWinResult(agari(c.fu, c.yaku));
        const auto group = t.group(winGroup);
        ASSERT_TRUE(group && group->isOpen());
        EXPECT_EQ(textOf(group->findObject(206111098)), "win");
        EXPECT_EQ(textOf(group->findObject(59538644)), c.header);
        const Object toggle = group->findObject(1019657199);
        ASSERT_TRUE(toggle);
        EXPECT_EQ(textOf(toggle, 449907926), "hide");
        EXPECT_FALSE(shows(toggle, 560441897));

        const Object listObject = group->findObject(253610129);
        ASSERT_TRUE(listObject);
        const auto list = std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(
            listObject->findMeshObject(1013858752, 0));
        ASSERT_TRUE(list);
        // This has to stop the test on a mismatch, because the loop below indexes the rows by the
        // yaku count.
        ASSERT_EQ(list->items().size(), c.yaku.size());
        for (std::size_t i = 0; i < c.yaku.size(); ++i) {
            const Object& row = list->items()[i];
            EXPECT_EQ(row->getId(), 706870689u);
            EXPECT_EQ(textOf(row, 1080022534), c.yaku[i].first);
            EXPECT_EQ(textOf(row, 123659972), c.hanCells[i]) << i;
            // Rows are 36 high and placed by their centre, the first one half a row below the top
            // at 300: 282, then 246, then 210.
            EXPECT_EQ(row->locator().getPosition(), glm::vec3(128.0f, 300.0f - 18.0f - 36.0f * i, 0.0f)) << i;
            const glm::vec4 gold { 1.0f, 0.788f, 0.054f, 1.0f };
            EXPECT_EQ(
                row->getMeshObject(0)->color(), c.yaku[i].first == "八八一和了" ? gold : glm::vec4(1.0f))
                << "the name is drawn in gold only for that yaku";
        }
        EXPECT_FLOAT_EQ(list->scrollMin.y, c.scrollMinY);
        // The request of -100 lies beyond even the ten-row limit of -60. The returned flag is
        // expected to be true for that list and false for the two short ones, whose limit is 0.
        EXPECT_EQ(list->setScrollPosition(0.0f, -100.0f), c.scrollMinY < 0.0f)
            << "the list scrolls only when its rows reach below the view";
    }
}

// A change of points and the one mesh that must show it. Gains, losses and zero have separate
// meshes, and the text carries its sign except for a plain "0".
struct PointCase {
    std::int32_t kind;
    std::int32_t change;
    std::uint32_t element;
    std::string text;
};

// Each point change of the hand becomes a row, in the order they arrive, at the panel's row places:
// the seat wind and name, the change in the element for its sign; a fifth change has no row.
TEST(ResultContentTest, PointsAddedDuringAHandResultReachItsRows)
{
    const std::vector<PointCase> cases { { Result::kindWin, 1000, 1120632473, "+1000" },
        { Result::kindWin, -2000, 2073585539, "-2000" }, { Result::kindDraw, 0, 2045210618, "0" },
        { Result::kindDraw, 1500, 1120632473, "+1500" } };
    // Row places belong to the order of arrival and not to seats: the first change takes the first
    // node, whichever seat it came from.
    const std::uint32_t anchors[] = { 512814485, 127515695, 1889438905, 1861884186 };
    for (const PointCase& c : cases) {
        // Each case gets a new level, so rows from an earlier case cannot count towards the four
        // that are expected.
        ResultLevel t;
        if (c.kind == Result::kindWin) {
            t.table.level->showWinResult(agari("30", { { "riichi", "1" } }));
        } else {
            t.table.level->showDrawResult();
        }
        // A win has a group of its own, while a draw uses the table group, the same one in which
        // the final standings appear. The title object has the same id in both.
        const auto group = t.group(c.kind == Result::kindWin ? winGroup : tableGroup);
        ASSERT_TRUE(group);
        EXPECT_EQ(textOf(group->findObject(206111098)), c.kind == Result::kindWin ? "win" : "draw");
        // Seat 2, then 0, 3, 1 and 2 again: the rules library adds the points, the seat player tells
        // the sight, the sight the battle UI.
        for (const std::int32_t seat : { 2, 0, 3, 1, 2 }) {
            t.player(seat)->addPoints(Bignum(c.change));
        }
        const auto& rows = t.table.level->result()->rows();
        ASSERT_EQ(rows.size(), 4u);
        // seats is indexed by row, winds and names by seat. Row 0 therefore belongs to seat 2 and
        // has to read "西家" and "west"; row 1 is seat 0, the own one.
        const std::int32_t seats[] = { 2, 0, 3, 1 };
        const char* winds[] = { "東家", "南家", "西家", "北家" };
        const char* names[] = { "east", "south", "west", "north" };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Object& row = rows[i]->row;
            EXPECT_EQ(rows[i]->seat, seats[i]);
            EXPECT_EQ(row->getId(), seats[i] == 0 ? 276145757u : 77249590u)
                << "the own row has its own model";
            EXPECT_EQ(textOf(row, 961815610), winds[seats[i]]);
            EXPECT_EQ(textOf(row, 1182535362), names[seats[i]]);
            EXPECT_EQ(textOf(row, c.element), c.text);
            // Checks the two other sign meshes as well, since a row that drew the right text
            // together with a stale one would pass the text check alone.
            for (const std::uint32_t element : { 1120632473u, 2073585539u, 2045210618u }) {
                EXPECT_EQ(shows(row, element), element == c.element) << element;
            }
            for (const std::uint32_t hidden :
                { 1147079735u, 1248886046u, 2138250580u, 122303138u, 961362739u, 1122003063u, 77058850u }) {
                EXPECT_FALSE(shows(row, hidden))
                    << "a hand row shows no final points, look or marks: " << hidden;
            }
            EXPECT_TRUE(shows(row, 482997883));
            EXPECT_TRUE(shows(row, 203289796)) << "the level icon of an ordinary account";
            // The row is an object of its own and not a child of the anchor node, so its
            // translation is compared with the node's world matrix, which includes the placement
            // of the whole group.
            EXPECT_EQ(placeOf(row), glm::vec3(group->findNode(0, anchors[i])->worldMatrix()[3]));
            EXPECT_EQ(row->currentAnimationId(), clipAppear);
        }
        // The hand ends: the rows fade out and leave, as the panel's placed objects do.
        const auto held = rows;
        // held was copied before the removal, so the row objects can still be examined after the
        // level has let go of its result.
        t.table.level->removeResult();
        const Object title = group->findObject(206111098);
        EXPECT_FALSE(title) << "the panel's group is closed";
        for (const auto& row : held) {
            EXPECT_EQ(row->row->currentAnimationId(), 1373494894u);
            EXPECT_FALSE(row->row->isDetached());
            // The rows stay attached while their leaving clip runs. One second is enough to finish
            // it, and its end is what detaches them.
            row->row->advance(zek::util::Duration::fromSeconds(1.0));
            EXPECT_TRUE(row->row->isDetached()) << "no invisible row stays to catch clicks";
        }
    }
}

// The standings in final order: rank, name, points and final points alternating every 3 s, a follow
// button at each row's follow place that stays out of reach until the own record is refreshed, then
// becomes clickable for the others and not for the own row; the counter appears with it.
TEST(ResultContentTest, FinalStandingsShowRanksPointsFinalPointsAndFollowButtons)
{
    ResultLevel t;
    t.storeUsers();
    struct Seat {
        std::int32_t seat;
        std::int32_t rank;
        std::int32_t points;
        std::int32_t finalPoints;
        std::string pointsText;
        std::uint32_t finalElement;
        std::string finalText;
    };
    // Listed by final rank, with the seats mixed. Final points are shown in thousands with one
    // decimal: 10300 becomes "+10<.3 p>" and -41300 becomes "-41<.3 p>". Zero has its own mesh and
    // a "±" sign. The plain points carry no plus, unlike the changes of a hand.
    const std::vector<Seat> order { { 2, 1, 41000, 31000, "41000< G>", 1147079735, "+31<.0 p>" },
        { 0, 2, 30000, 10300, "30000< G>", 1147079735, "+10<.3 p>" },
        { 3, 3, 20000, 0, "20000< G>", 2138250580, "±0<.0 p>" },
        { 1, 4, -1000, -41300, "-1000< G>", 1248886046, "-41<.3 p>" } };
    std::vector<std::shared_ptr<kren::battle::Player>> players;
    for (const Seat& s : order) {
        auto player = t.player(s.seat);
        player->setFinalRank(s.rank);
        player->setPoints(Bignum(s.points));
        // extraPoints() returns a reference, so the assignment stores into the player. Slot 0
        // receives the points and slot 1 the final points, and both must be in place before the
        // standings are shown.
        player->extraPoints(0) = Bignum(s.points);
        player->extraPoints(1) = Bignum(s.finalPoints);
        players.push_back(player);
    }
    t.table.level->showFinalResult(players);
    const auto result = t.table.level->result();
    ASSERT_TRUE(result);
    const auto group = t.group(tableGroup);
    EXPECT_EQ(textOf(group->findObject(206111098)), "final");
    const auto& rows = result->rows();
    ASSERT_EQ(rows.size(), 4u);
    const std::uint32_t anchors[] = { 512814485, 127515695, 1889438905, 1861884186 };
    // The mesh follows the sign of the points: the first three rows are positive, the last one has
    // -1000.
    const std::uint32_t pointElements[] = { 1120632473, 1120632473, 1120632473, 2073585539 };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Object& row = rows[i]->row;
        // The mesh that holds the seat wind in a hand result holds the rank here.
        EXPECT_EQ(textOf(row, 961815610), std::to_string(order[i].rank) + "位");
        EXPECT_EQ(textOf(row, pointElements[i]), order[i].pointsText);
        // Both texts are already filled in at this moment. What alternates later is which mesh is
        // visible, so the text can be read before it is drawn.
        EXPECT_EQ(textOf(row, order[i].finalElement), order[i].finalText);
        EXPECT_TRUE(shows(row, pointElements[i]));
        EXPECT_FALSE(shows(row, order[i].finalElement)) << "the points first";
        EXPECT_TRUE(shows(row, 122303138));
        EXPECT_FALSE(shows(row, 482997883));
        const Object& follow = rows[i]->followButton;
        ASSERT_TRUE(follow) << i;
        EXPECT_EQ(textOf(follow), "follow");
        // The follow place is a child node of the row's anchor. Its world matrix is used because
        // the button, like the row, is placed as a separate object.
        EXPECT_EQ(placeOf(follow),
            glm::vec3(group->findNode(0, anchors[i])->findNode(0, 961362739)->worldMatrix()[3]));
        EXPECT_FALSE(follow->isVisible()) << "out of reach before the own record is refreshed";
    }
    // The updates add up to 2.9 s, 3.1 s and 6.1 s, one just short of the first change, one past
    // it and one past the second. The last check reads row 3, whose points sit in the negative
    // mesh.
    result->update(2.9);
    EXPECT_TRUE(shows(rows[0]->row, 1120632473));
    result->update(0.2);
    EXPECT_FALSE(shows(rows[0]->row, 1120632473));
    EXPECT_TRUE(shows(rows[0]->row, 1147079735)) << "the final points after 3 s";
    result->update(3.0);
    EXPECT_TRUE(shows(rows[3]->row, 2073585539)) << "and the points again";

    // The event is given to the result directly and carries the own user. The buttons were made
    // earlier together with the rows; this event is what brings them out.
    auto refreshed = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refreshed->user = t.client->getOwnUser();
    ASSERT_TRUE(refreshed->user);
    result->onEvent(refreshed);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Object& follow = rows[i]->followButton;
        EXPECT_TRUE(follow->isVisible()) << i;
        // The own button also reports itself visible, so its clip is what distinguishes it from a
        // button that can be used.
        EXPECT_EQ(follow->currentAnimationId(), order[i].seat == 0 ? clipGone : clipAppear)
            << "the own row cannot be followed";
    }
    const Object counter = group->findObject(1064350213);
    ASSERT_TRUE(counter);
    EXPECT_TRUE(counter->isVisible());
    EXPECT_EQ(textOf(counter, 1041255553), "follows");
    // The count is spread over two meshes, and it is enough for one of them to hold text.
    EXPECT_FALSE(textOf(counter, 1020148318).empty() && textOf(counter, 1167926979).empty());
    const Object shop = group->findObject(383603518);
    ASSERT_TRUE(shop);
    EXPECT_TRUE(shop->isVisible());
    EXPECT_EQ(textOf(shop), "0") << "the own remaining stones";
}

// Looks through the manager's children for an object with this model id and returns null if there
// is none. The walk does not stop at a hit, so with several matches the last one is returned; a
// test for duplicates has to count by itself.
Object madeObject(krentest::BattleUiTable& table, std::uint32_t model)
{
    Object found;
    table.manager->forEachChild([&](zek::framework::Component& child) {
        auto* object = dynamic_cast<zek::cluster::ClusterObject*>(&child);
        if (object != nullptr && object->getId() == model) {
            // The dynamic cast has already proved the type, so the static pointer cast is valid
            // here. shared_from_this() joins the existing ownership instead of starting a second
            // one.
            found = std::static_pointer_cast<zek::cluster::ClusterObject>(object->shared_from_this());
        }
    });
    return found;
}

// The standings' buttons once the own record is refreshed: the next-game button of a private game
// asks for its fee first and sends the answer only with enough stones; rows and follow buttons
// answer only after the finish message, a follow button 0.2 s later through the scene's timers.
TEST(ResultContentTest, TheStandingsButtonsActOnlyWhenTheyMay)
{
    ResultLevel t;
    t.storeUsers();
    // Handed over in seat order, so row 1 below is seat 1 and user 11.
    t.table.level->showFinalResult({ t.player(0), t.player(1), t.player(2), t.player(3) });
    const auto result = t.table.level->result();
    auto refreshed = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refreshed->user = t.client->getOwnUser();
    result->onEvent(refreshed);
    // The button is made under the manager and not placed in the level's group, which is why it is
    // looked for there. It appears with the refresh of the own record.
    const Object next = madeObject(t.table, 871417104);
    ASSERT_TRUE(next) << "a private game offers the next one";
    result->onEvent(refreshed);
    int made = 0;
    t.table.manager->forEachChild([&](zek::framework::Component& child) {
        const auto* object = dynamic_cast<zek::cluster::ClusterObject*>(&child);
        made += object != nullptr && object->getId() == 871417104 ? 1 : 0;
    });
    EXPECT_EQ(made, 1) << "a second refresh keeps the one button";
    EXPECT_EQ(madeObject(t.table, 871417104), next);
    EXPECT_EQ(textOf(next, 1992618373), "2<個>");
    EXPECT_FALSE(shows(next, 486838858));
    EXPECT_TRUE(shows(next, 1983468520));
    const auto click = [&](const Object& object) {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = object;
        t.table.level->onEvent(event);
    };
    t.table.level->taken();

    click(next);
    EXPECT_TRUE(t.table.level->taken().empty()) << "not while it enters";
    // A click counts only after the running clip has ended. The click itself starts another clip,
    // so this step is repeated before the next click.
    krentest::BattleUiTable::finishClip(next);
    click(next);
    EXPECT_EQ(t.table.level->taken(), std::vector<std::uint32_t> { 1983809271 });
    EXPECT_EQ(next->currentAnimationId(), 445355395u);
    EXPECT_TRUE(t.table.host->sent.empty()) << "one stone short of the fee: nothing is sent";
    // Exactly the fee shown on the button, 2, is enough. The click before it did sound and
    // animate, so the button was live and the stones alone held the answer back.
    t.client->getOwnUser()->freeStone = 2;
    krentest::BattleUiTable::finishClip(next);
    click(next);
    EXPECT_EQ(t.table.host->sent, std::vector<std::uint32_t> { 31 });

    const Object row = result->rows().at(1)->row;
    const Object follow = result->rows().at(1)->followButton;
    // The button's entering clip is ended first, so that the missing reaction below comes from the
    // absent finish message and not from a clip still running.
    krentest::BattleUiTable::finishClip(follow);
    ASSERT_EQ(follow->currentAnimationId(), clipShown);
    t.table.level->taken();
    click(row);
    click(follow);
    EXPECT_TRUE(t.table.level->taken().empty()) << "rows and follow buttons wait for the finish message";

    kren::event::FinishGameEvent::Results none;
    // The results are empty: it is the arrival of the message that frees the rows and follow
    // buttons, whatever it contains. It goes through the level, and the sounds it may cause are
    // cleared before the click.
    t.table.level->dispatchEvent(std::make_shared<kren::event::FinishGameEvent>(none));
    t.table.level->taken();
    click(follow);
    EXPECT_EQ(t.table.level->taken(), std::vector<std::uint32_t> { 1983809271 });
    EXPECT_EQ(follow->currentAnimationId(), 1197827744u);
    EXPECT_FALSE(t.client->isFollowing(ownId + 1));
    // The delay of 0.2 s takes two ticks of 0.1 s. The first must leave the user unfollowed, which
    // shows that the click does not follow at once.
    t.table.host->timers().tick({ 0.1, 1.0 });
    EXPECT_FALSE(t.client->isFollowing(ownId + 1));
    t.table.host->timers().tick({ 0.1, 1.0 });
    EXPECT_TRUE(t.client->isFollowing(ownId + 1));
    EXPECT_EQ(follow->currentAnimationId(), 1373494894u) << "a followed user's button leaves";
    click(row);
    EXPECT_EQ(row->currentAnimationId(), 1197827744u);
}

// "Game already running" asks for the next game again every 0.1 s while the button stands, but
// not for ever: after 30 s of such answers the input lock is released and nothing more is asked.
TEST(ResultContentTest, AGameAlreadyRunningIsAskedAgainForThirtySecondsThenGivesTheInputBack)
{
    ResultLevel t;
    t.storeUsers();
    // Enough stones for the fee have to be there before the click, or the request would not go out
    // and no timer would start.
    t.client->getOwnUser()->freeStone = 2;
    t.table.level->showFinalResult({ t.player(0), t.player(1), t.player(2), t.player(3) });
    const auto result = t.table.level->result();
    auto refreshed = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refreshed->user = t.client->getOwnUser();
    result->onEvent(refreshed);
    ASSERT_TRUE(madeObject(t.table, 871417104));
    auto& timers = t.table.host->timers();
    t.table.host->lockInput();
    // The second round shows that the 30 s belong to one click: after the first round has used
    // them up, a new click again allows 300 answers.
    for (int round = 0; round < 2; ++round) {
        // A click on the button starts the count again.
        const Object next = madeObject(t.table, 871417104);
        krentest::BattleUiTable::finishClip(next);
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = next;
        t.table.level->onEvent(event);
        // The click sends its request through a timer. This tick lets it fire, so a timer found
        // pending later can only come from an answer.
        timers.tick({ 0.2, 1.0 });
        ASSERT_FALSE(timers.hasPending()) << "the first request went out";
        for (int answer = 1; answer <= 300; ++answer) {
            // One answer sets one timer, and the 0.1 s tick below fires it before the next answer:
            // 300 x 0.1 s makes the 30 s.
            result->onAlreadyPlaying("alreadyplayinggame");
            ASSERT_TRUE(timers.hasPending()) << "answer " << answer << " is asked again";
            ASSERT_TRUE(t.table.host->isInputLocked());
            timers.tick({ 0.1, 1.0 });
            ASSERT_FALSE(timers.hasPending());
        }
        result->onAlreadyPlaying("alreadyplayinggame");
        EXPECT_FALSE(timers.hasPending()) << "round " << round << ": no request after 30 s";
        EXPECT_FALSE(t.table.host->isInputLocked());
        // Giving up has released the lock, so it is taken again for the next round's checks.
        t.table.host->lockInput();
    }
}

// The minimise button hides the panel's art, title, header and list and its rows, but not itself;
// a second click brings them back. Each click sounds.
TEST(ResultContentTest, TheMinimiseButtonHidesAndRestoresThePanel)
{
    ResultLevel t;
    t.table.level->showWinResult(agari("30", { { "riichi", "1" } }));
    // Makes one hand row, so that the test covers rows as well as the objects of the group.
    t.player(1)->addPoints(Bignum(1000));
    const auto group = t.group(winGroup);
    const auto minimising = group->findGroup(1570209197);
    ASSERT_TRUE(minimising);
    std::vector<Object> panel;
    // The objects are collected before the first click and kept, so the same four are examined in
    // both states. The button is not among them, and the row is not either: the panel has to hide
    // the rows in addition to this group.
    minimising->forEachClusterObject([&](const Object& object) { panel.push_back(object); });
    EXPECT_EQ(panel.size(), 4u) << "art, title, header and yaku list";
    const Object toggle = group->findObject(1019657199);
    const Object row = t.table.level->result()->rows().at(0)->row;
    t.table.level->taken();
    for (const bool minimised : { true, false }) {
        auto click = std::make_shared<kren::event::Event>(kren::event::Event::click);
        click->node = toggle;
        t.table.level->onEvent(click);
        for (const Object& object : panel) {
            EXPECT_EQ(krentest::suppressed(object), minimised) << object->getId();
        }
        EXPECT_EQ(krentest::suppressed(row), minimised);
        EXPECT_FALSE(krentest::suppressed(toggle));
        // The label names what the next click will do, so it reads "show" while the panel is
        // hidden.
        EXPECT_EQ(textOf(toggle, 449907926), minimised ? "show" : "hide");
        EXPECT_EQ(toggle->currentAnimationId(), minimised ? 1488625368u : 115629319u);
        EXPECT_EQ(
            t.table.level->taken(), std::vector<std::uint32_t> { minimised ? 1861598586u : 435326444u });
    }
}

// The own level points of the game counted up on the level panel: thresholds 90 and 110, points 100
// to 103, shown as 10, 11, 12, 13 of 20 after the 1.5 s wait, then the skip area closes.
TEST(ResultContentTest, TheLevelPanelCountsTheOwnLevelPointsUp)
{
    // Level 25 runs from the amount of level 24 to its own, 90 to 110. That gives the length 20
    // and, for 100 points, the position 10. No level is the highest, so the count has an upper
    // end.
    class Thresholds : public Result::LevelTable {
    public:
        std::int32_t rewardAmount(std::int32_t level) const override { return level == 24 ? 90 : 110; }
        bool isMaxLevel(std::int32_t) const override { return false; }
    } thresholds;
    ResultLevel t;
    t.storeUsers();
    t.table.level->showFinalResult({ t.player(0), t.player(1), t.player(2), t.player(3) });
    const auto result = t.table.level->result();
    // The result receives a plain pointer. The table is declared before the level and therefore
    // outlives it. It has to be set before the finish message, which fills the panel from it.
    result->setLevelTable(&thresholds);
    const auto group = t.group(levelGroup);
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->isOpen()) << "closed until the finish message";

    kren::event::FinishGameEvent::Results results;
    // Level 25 before and after, so the count from 100 to 103 stays within one level and the
    // banner must not appear.
    results[ownId] = { ownId, { 25, 25, 100, 103 } };
    result->onEvent(std::make_shared<kren::event::FinishGameEvent>(results));
    ASSERT_TRUE(group->isOpen());
    const Object progress = group->findObject(1033221378);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(textOf(progress, 2091726301), "level");
    EXPECT_EQ(textOf(progress, 1203696272), "points");
    EXPECT_EQ(textOf(progress, 1497365122), "of");
    EXPECT_EQ(textOf(progress, 913825205), "20");
    const auto skip = t.table.level->findLevelCluster(1362990373);
    ASSERT_TRUE(skip && skip->isOpen() && skip->object());
    EXPECT_TRUE(skip->object()->isVisible());

    // The first sample is taken before any update: the panel already shows the old position and
    // the whole change of +3.
    std::vector<std::string> shown { textOf(progress, 1454070614) };
    std::vector<std::string> changes { textOf(progress, 1982939338) };
    result->update(0.016); // the panel is open: the wait begins
    result->update(1.5);
    // Each update counts one point up and takes one from the change, which reaches +0 together
    // with 13. The first step is 0.3 s and the next two are shorter, yet each is long enough for
    // its point.
    for (const double step : { 0.3, 0.25, 0.2 }) {
        result->update(step);
        shown.push_back(textOf(progress, 1454070614));
        changes.push_back(textOf(progress, 1982939338));
    }
    EXPECT_EQ(shown, (std::vector<std::string> { "10", "11", "12", "13" }));
    EXPECT_EQ(changes, (std::vector<std::string> { "change +3", "change +2", "change +1", "change +0" }));
    EXPECT_TRUE(shows(progress, 1982939338));
    EXPECT_FALSE(shows(progress, 867953987));
    EXPECT_FALSE(shows(progress, 77237482));
    const Object banner = group->findObject(1638967759);
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isVisible()) << "no level boundary crossed";

    // The last point alone does not finish the display. It takes two more short updates until the
    // panel reports itself done and the skip area is closed.
    EXPECT_FALSE(result->isLevelDisplayDone());
    result->update(0.016);
    result->update(0.016);
    EXPECT_TRUE(result->isLevelDisplayDone());
    EXPECT_FALSE(skip->isOpen());
    EXPECT_EQ(progress->currentAnimationId(), clipShown);
}

} // namespace
