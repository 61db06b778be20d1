// The feature windows in the game program itself, as a player opens them: the program runs as a
// child on a private X server against the scripted HTTPS peer and the scripted secure game-server
// peer, is clicked to its home screen, and there the home buttons, placed where the content's home
// level places them, open the achievement, player level, profile and shop windows; the camera check
// opens from the camera menu. The web peer answers each window's request with a few rows. Every
// screen is read back from the canvas, saved in the test's output folder, and checked where the
// window's level places its title, its close buttons and its list; each window is closed with its
// own close button and the home screen comes back.

#include "ProgramHome.h"
#include "ProgramWindowsRun.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace program = krentest::program;
using program::Colour;
using program::Placed;
using program::ProgramHome;

constexpr uint32_t ownId = 17;
constexpr uint32_t titleNode = 0x66ce52db;
constexpr uint32_t listNode = 0x3c6e41c0;

// One picture of the canvas, read against the content's placements.
struct Picture : program::HomePicture {
    // The share of the quad's colour over its inside (a margin off each edge, where glyphs and
    // neighbours do not reach).
    double faceShare(const Placed::Quad& quad, double margin = 4) const
    {
        return share(quad.x0 + margin, quad.y0 + margin, quad.x1 - margin, quad.y1 - margin, quad.colour);
    }
    // The element's own face drawn in its colour where the level places it.
    bool showsFace(const Placed& element, double least = 0.6) const
    {
        const auto face = element.face();
        return face && faceShare(*face) > least;
    }
    // Lit pixels (glyphs) over the element's face.
    double glyphs(const Placed& element) const
    {
        const auto face = element.face();
        return face ? share(face->x0, face->y0, face->x1, face->y1) : 0.0;
    }
    // The list's top band, where its first rows stand: the rows' icons and texts lit over the bare
    // list's dark colour.
    bool showsRows(const Placed& list, double band) const
    {
        const auto face = list.face();
        if (!face) {
            return false;
        }
        Placed::Quad top = *face;
        top.y0 = top.y1 - band;
        return share(top.x0, top.y0, top.x1, top.y1) > 0.03;
    }
};

// What a picture shows of the elements, for a failure's message.
std::string measured(ProgramHome& run, const std::vector<std::pair<const char*, const Placed*>>& elements)
{
    const Picture picture = program::grab<Picture>(run.display(), run.canvas());
    std::string text;
    for (const auto& [name, element] : elements) {
        const auto face = element->face();
        if (face) {
            text += std::string(" ") + name + ": face " + std::to_string(picture.faceShare(*face)) + ", lit "
                + std::to_string(picture.glyphs(*element)) + ";";
        }
    }
    return text;
}

// An element of a window level: content/ui/<folder>/<folder>.json.
Placed element(const std::string& folder, uint32_t id)
{
    const Placed found = program::placed(folder, folder, id);
    EXPECT_TRUE(found.found && found.face()) << std::hex << "node 0x" << id << " of " << folder;
    return found;
}

// A home button: its node in the home level, its model in the home cluster.
Placed homeButton(uint32_t id)
{
    const Placed found = program::placed("home_v2", "home", id);
    EXPECT_TRUE(found.found) << std::hex << "home button 0x" << id;
    return found;
}

json reply(json body, int no)
{
    return krentest::acceptedReply(std::move(body), no);
}
// A reply for every request of `method`, however many come.
json everyTime(const std::string& method, json body, int no)
{
    json entry = reply(std::move(body), no);
    entry["for"] = method;
    entry["repeat"] = true;
    return entry;
}

// The own player as the web service describes it: a professional account (which may use the camera
// check) at level 3 of the level master, with a record of games.
json ownUser(bool listed)
{
    json user = { { "pid", std::to_string(ownId) }, { "type", "pro" }, { "name", "Kaede" },
        { "comment", "hello" }, { "level", 3 }, { "max_level", 4 }, { "lv_progress", 120 },
        { "free_stone", 30 }, { "offer_stone", 5 } };
    user["record"] = { { "count",
        json::array({ { { "count", 4 }, { "battle", 12 }, { "income", "3600" }, { "point", "100" },
            { "result_1", 5 }, { "result_2", 3 }, { "result_3", 2 }, { "result_4", 2 } } }) } };
    if (!listed) {
        user["area"] = { { "area", 0 }, { "status", 0 }, { "comment", "" } };
        user["ranking_key"] = "K1";
        user["login_bonus"] = 0;
        user["notebook"] = { { "marker", 0 }, { "last", 0 } };
        // The earned achievement was seen before: no pop-up covers the windows.
        user["achievement"] = { { "marker", 1800000000 }, { "last", 1800000000 } };
    }
    return user;
}

json achievementMasters()
{
    json masters = json::array();
    for (int id = 1; id <= 5; ++id) {
        masters.push_back({ { "id", id }, { "name", "Achievement " + std::to_string(id) },
            { "description", "Win " + std::to_string(id) + " games" }, { "grade", id % 4 }, { "icon", id },
            { "order", id }, { "secret", 0 }, { "repeatable", 0 }, { "type", 200 }, { "param1", "" },
            { "param2", "10" }, { "param3", "" }, { "reward", id == 2 ? 100 : 0 } });
    }
    return masters;
}

json achievementRecords()
{
    const auto record = [](int id, int count, const std::string& progress, int64_t date) {
        return json { { "id", id }, { "activeDate", date }, { "count", count }, { "progress", progress },
            { "initDate", date }, { "initGameId", "" }, { "initSerial", 0 }, { "date", date },
            { "gameid", "" }, { "serial", 0 } };
    };
    return json::array({ record(1, 1, "", 1700000000), record(3, 0, "4", 0) });
}

json playerLevels()
{
    json levels = json::array();
    for (int id = 1; id <= 6; ++id) {
        levels.push_back({ { "id", id }, { "name", "Level " + std::to_string(id) }, { "short_name", "L" },
            { "type", 1 }, { "param1", 100 * id }, { "param2", 0 }, { "subParam", 0 }, { "notice", -1 },
            { "reward", 10 * id } });
    }
    return levels;
}

json shopItems()
{
    return json::array({
        { { "sku_id", 1001 }, { "name", "Stone pack" }, { "type", 0 }, { "price", 480 }, { "discount", 0 },
            { "start", 0 }, { "end", 0 } },
        { { "sku_id", 2001 }, { "name", "Table cloth" }, { "type", 10 }, { "price", 120 }, { "discount", 1 },
            { "start", 0 }, { "end", 0 } },
        { { "sku_id", 2002 }, { "name", "Coins" }, { "type", 40 }, { "price", 5000 }, { "discount", 0 },
            { "start", 0 }, { "end", 0 } },
    });
}

// The first run's account replies in their order, then every API method answered whenever it comes:
// the windows' requests and the home screen's reloads of the own user come at times of their own.
json windowReplies()
{
    json replies = json::array({
        reply({ { "aid", "4242" }, { "scode", "SC-1" } }, 1),
        reply({ { "pid", std::to_string(ownId) }, { "transaction_id", "tok" },
                  { "key", krentest::encodedServerKey() } },
            2),
        reply({ { "achievements", achievementMasters() } }, 3),
        reply({ { "level", playerLevels() } }, 4),
        reply({ { "follow", json::array() } }, 5),
    });
    replies.push_back(everyTime("loadUserInfo", ownUser(false), 6));
    replies.push_back(everyTime("getProfileImage", { { "list", json::array() } }, 7));
    replies.push_back(everyTime(
        "getAchievement", { { "pid", std::to_string(ownId) }, { "achievements", achievementRecords() } }, 8));
    replies.push_back(everyTime("getUserInfo", { { "list", json::array({ ownUser(true) }) } }, 9));
    replies.push_back(everyTime("getShopList", { { "items", shopItems() } }, 10));
    // Seeing the earned achievements and the listed items moves their markers.
    replies.push_back(everyTime("setAchievementMarker", json::object(), 11));
    replies.push_back(everyTime("setShopMarker", json::object(), 12));
    return replies;
}

// The game server's login of the professional account, its session and the online state of the own
// player, which the home screen asks for as it opens.
std::string gameScript()
{
    std::string script = "acks reply\ntimeout 60000\nexpect-login " + std::to_string(ownId)
        + " pro pc 2.05.00.009\nsend 0 _ex_ loginok\nsecure\nexpect 0 _ex_ beginsession\n"
          "send 0 _ex_ beginsessionok\nexpect 0 _ex_ userinfo "
        + std::to_string(ownId) + "\ntimeout 300000\n";
    // Whatever the home screen asks later; the peer stays until the program ends.
    for (int i = 0; i < 12; ++i) {
        script += "expect-re 0 _ex_ .*\n";
    }
    return script;
}

long count(const std::vector<std::string>& names, const std::string& name)
{
    return std::count(names.begin(), names.end(), name);
}

// What a window test does with the run: open a window by a click, check it, close it.
class WindowRun {
public:
    explicit WindowRun(ProgramHome& run)
        : m_run(run)
    {
    }

    // Clicks the design point, then waits for the screen `shows` tells.
    std::optional<Picture> clickAndSee(
        double x, double y, const std::string& name, const std::function<bool(const Picture&)>& shows)
    {
        const Picture now = program::grab<Picture>(m_run.display(), m_run.canvas());
        program::click(m_run.display(), m_run.canvas(), now.pixelX(x), now.pixelY(y));
        return m_run.screen<Picture>(name, shows, 0.02, std::chrono::seconds(60));
    }
    // The home screen as it stands, to compare the screen after a window closed with.
    void keepHome() { m_home = program::grab<Picture>(m_run.display(), m_run.canvas()); }
    // Opens a window from the home screen's button, the home screen kept.
    std::optional<Picture> open(
        const Placed& button, const std::string& name, const std::function<bool(const Picture&)>& shows)
    {
        keepHome();
        return clickAndSee(button.x, button.y, name, shows);
    }
    // The window's own close button, then the home screen back as it was where the window stood:
    // over `areas` (its list, its close buttons) nothing of the window stays drawn.
    bool closeTo(const Placed& close, const std::string& name, const std::vector<const Placed*>& areas)
    {
        const auto closed = clickAndSee(close.x, close.y, name, [&](const Picture& p) {
            if (!p.showsTheHome()) {
                return false;
            }
            for (const Placed* area : areas) {
                const auto face = area->face();
                if (face && p.differenceIn(m_home, face->x0, face->y0, face->x1, face->y1) > 0.03) {
                    return false;
                }
            }
            return true;
        });
        if (!closed) {
            const Picture now = program::grab<Picture>(m_run.display(), m_run.canvas());
            for (const Placed* area : areas) {
                const auto face = area->face();
                ADD_FAILURE() << name << ": changed from the home screen over (" << face->x0 << ", "
                              << face->y0 << ")-(" << face->x1 << ", " << face->y1
                              << "): " << now.differenceIn(m_home, face->x0, face->y0, face->x1, face->y1);
            }
        }
        return closed.has_value();
    }

private:
    ProgramHome& m_run;
    Picture m_home;
};

} // namespace

namespace {

// The program started and at the home screen, with the window replies.
void startAtHome(ProgramHome& run)
{
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.reachHome()) << "web: " << testing::PrintToString(krentest::receivedNames(run.web()))
                                 << run.web().errors() << run.game().errors();
}

void expectNothingRefused(ProgramHome& run)
{
    for (const auto& name : krentest::receivedNames(run.web())) {
        EXPECT_EQ(name.find('('), std::string::npos) << "the peer refused " << name;
    }
}

} // namespace

// Each test starts the program anew, which is most of its time under the sanitizers: two windows
// here, the own profile in a test of its own.
TEST(ProgramWindows, TheAchievementAndPlayerLevelWindowsOpenFromTheHomeButtonsAndClose)
{
    ProgramHome run("program-windows", windowReplies(), gameScript());
    ASSERT_NO_FATAL_FAILURE(startAtHome(run));
    const auto atHome = krentest::receivedNames(run.web());
    EXPECT_EQ(std::vector<std::string>(atHome.begin(), atHome.begin() + std::min<size_t>(atHome.size(), 8)),
        (std::vector<std::string> { "newgame", "login", "loadAchievement", "loadPlayerLevelMasters",
            "loadUserInfo", "getProfileImage", "getFollow", "getAchievement" }));
    WindowRun windows(run);

    // The achievement window: its title bar, both close buttons and the rows of the five masters,
    // over the list's top, after the records of the own player were asked for once more.
    {
        const Placed title = element("achievement", titleNode);
        const Placed close = element("achievement", 0x2790c79b);
        const Placed corner = element("achievement", 0x0cc22d2e);
        const Placed list = element("achievement", listNode);
        const Placed button = homeButton(0x477f42db);
        const auto shown = windows.open(button, "achievement", [&](const Picture& p) {
            return p.showsFace(title) && p.showsFace(close) && p.showsFace(corner) && p.showsRows(list, 158);
        });
        ASSERT_TRUE(shown) << "web: " << testing::PrintToString(krentest::receivedNames(run.web()))
                           << measured(run,
                                  { { "title", &title }, { "close", &close }, { "corner", &corner },
                                      { "list", &list } });
        EXPECT_GT(shown->glyphs(title), 0.01) << "the title's text";
        EXPECT_EQ(
            count(krentest::receivedNames(run.web()), "getAchievement"), count(atHome, "getAchievement") + 1);
        ASSERT_TRUE(windows.closeTo(close, "achievement-closed", { &list, &close, &corner }));
        EXPECT_FALSE(program::grab<Picture>(run.display(), run.canvas()).showsFace(title, 0.3));
    }

    // The player level window: its title, its header with the level icons and progress, the level
    // table's rows; it reads the client's master and sends nothing.
    {
        const auto before = krentest::receivedNames(run.web());
        const Placed title = element("playerlevel", titleNode);
        const Placed header = element("playerlevel", 0x5a9d869e);
        const Placed close = element("playerlevel", 0x7fd7a2d4);
        const Placed list = element("playerlevel", listNode);
        const Placed button = homeButton(0x15179a07);
        const auto shown = windows.open(button, "playerlevel", [&](const Picture& p) {
            return p.showsFace(title) && p.showsFace(header, 0.4) && p.showsFace(close)
                && p.showsRows(list, 80);
        });
        ASSERT_TRUE(shown) << measured(
            run, { { "title", &title }, { "header", &header }, { "close", &close }, { "list", &list } });
        EXPECT_GT(shown->glyphs(header), 0.005) << "the header's progress text";
        const auto after = krentest::receivedNames(run.web());
        EXPECT_EQ(count(after, "getAchievement") + count(after, "getUserInfo"),
            count(before, "getAchievement") + count(before, "getUserInfo"));
        ASSERT_TRUE(windows.closeTo(close, "playerlevel-closed", { &list, &close, &header }));
    }
    expectNothingRefused(run);
}

TEST(ProgramWindows, TheOwnProfileWindowOpensFromItsHomeButtonAndCloses)
{
    ProgramHome run("program-profile", windowReplies(), gameScript());
    ASSERT_NO_FATAL_FAILURE(startAtHome(run));
    WindowRun windows(run);

    // The own profile: the own name cell with the name, the records panel, the close button; the
    // own record was asked for in full.
    {
        const auto before = krentest::receivedNames(run.web());
        const Placed title = element("profile", titleNode);
        const Placed name = element("profile", 0x183911f3);
        const Placed close = element("profile", 0x12fd7abb);
        const Placed picture = element("profile", 0x1a122b73);
        const Placed button = homeButton(0x238c5e6f);
        const auto shown = windows.open(button, "profile", [&](const Picture& p) {
            return p.showsFace(title) && p.showsFace(close, 0.4) && p.showsFace(picture)
                && p.faceShare(*name.face()) > 0.3 && p.glyphs(name) > 0.01;
        });
        ASSERT_TRUE(shown) << "web: " << testing::PrintToString(krentest::receivedNames(run.web()))
                           << measured(run,
                                  { { "title", &title }, { "name", &name }, { "close", &close },
                                      { "picture", &picture } });
        const auto after = krentest::receivedNames(run.web());
        EXPECT_EQ(count(after, "getUserInfo"), count(before, "getUserInfo") + 1);
        ASSERT_TRUE(windows.closeTo(close, "profile-closed", { &close, &picture, &name }));
    }
    expectNothingRefused(run);
}

TEST(ProgramWindows, TheShopListsTheItemsAndTheCameraCheckShowsNoPictureWithoutACamera)
{
    ProgramHome run("program-shop-camera", windowReplies(), gameScript());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.reachHome()) << "web: " << testing::PrintToString(krentest::receivedNames(run.web()))
                                 << run.web().errors() << run.game().errors();
    WindowRun windows(run);

    // The shop: its title, its list with the three items' rows (their names and prices in glyphs),
    // its close button; the list was asked for.
    {
        const auto before = krentest::receivedNames(run.web());
        const Placed title = element("shop", titleNode);
        const Placed list = element("shop", listNode);
        const Placed close = element("shop", 0x314da8b2);
        const Placed button = homeButton(0x16dd533e);
        const auto shown = windows.open(button, "shop", [&](const Picture& p) {
            return p.showsFace(title) && p.showsFace(close, 0.4) && p.showsRows(list, 3 * 64);
        });
        ASSERT_TRUE(shown) << "web: " << testing::PrintToString(krentest::receivedNames(run.web()));
        EXPECT_EQ(count(krentest::receivedNames(run.web()), "getShopList"), count(before, "getShopList") + 1);
        // Three rows of 60, 64 apart from 20 inside the list's top: the fourth place stays the bare
        // list.
        const auto face = list.face();
        for (int row = 0; row < 3; ++row) {
            const double top = face->y1 - 20 - 64 * row;
            EXPECT_GT(shown->share(face->x0 + 20, top - 56, face->x1 - 20, top - 4), 0.03) << "row " << row;
        }
        const double fourth = face->y1 - 20 - 64 * 3;
        EXPECT_GT(shown->faceShare({ face->x0, fourth - 60, face->x1, fourth, face->colour, true }), 0.9)
            << "no fourth row";
        ASSERT_TRUE(windows.closeTo(close, "shop-closed", { &list, &close }));
    }

    // The camera check, from the camera menu (the only item there, for an account that may check
    // its camera on a machine without one): the window opens, keeps its picture area black, for no
    // camera delivers a frame, and selects the first picture filter in the settings.
    {
        const Placed title = element("camera", titleNode);
        const Placed picture = element("camera", 0x5f14ef78);
        const Placed toggle = element("camera", 0x6d05fe65);
        const Placed close = element("camera", 0x6c00e163);
        windows.keepHome();
        XSetInputFocus(run.display(), run.frame(), RevertToParent, CurrentTime);
        const auto key = [&](KeySym symbol) {
            const KeyCode code = XKeysymToKeycode(run.display(), symbol);
            XTestFakeKeyEvent(run.display(), code, True, CurrentTime);
            XTestFakeKeyEvent(run.display(), code, False, CurrentTime);
            XFlush(run.display());
        };
        // The menu bar's third menu: F10 opens the first, two steps right, the first item, enter.
        key(XK_F10);
        key(XK_Right);
        key(XK_Right);
        key(XK_Down);
        key(XK_Return);
        const auto shown = run.screen<Picture>(
            "camera",
            [&](const Picture& p) {
                return p.showsFace(title) && p.showsFace(toggle, 0.4) && p.showsFace(close)
                    && p.showsFace(picture, 0.95);
            },
            0.02, std::chrono::seconds(60));
        ASSERT_TRUE(shown);
        EXPECT_GT(shown->glyphs(title), 0.01) << "the title's text";
        ASSERT_TRUE(windows.closeTo(close, "camera-closed", { &picture, &close, &toggle }));
    }

    // The player quits: the settings the program writes as it ends keep the picture filter the
    // camera check chose.
    ::kill(run.child().pid, SIGTERM);
    ASSERT_TRUE(qvtest::waitFor([&] { return run.child().poll(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(WIFEXITED(run.child().status) && WEXITSTATUS(run.child().status) == 0)
        << "status " << run.child().status << run.said();
    const std::string settings = program::readFile(program::settingsFile(run.home()));
    const auto line = settings.find("\nFILTERS=");
    ASSERT_NE(line, std::string::npos) << settings;
    std::string filters = settings.substr(line + 9, settings.find('\n', line + 1) - line - 9);
    // The list is written space-separated, quoted by the settings file where it starts with one.
    filters.erase(std::remove_if(filters.begin(), filters.end(), [](char c) { return c == '"' || c == ' '; }),
        filters.end());
    EXPECT_EQ(filters, "1") << settings;

    for (const auto& name : krentest::receivedNames(run.web())) {
        EXPECT_EQ(name.find('('), std::string::npos) << "the peer refused " << name;
    }
}
