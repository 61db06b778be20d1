// The home screen's dialogs, tabs and lists in the game program a player runs: the program started as a
// child on the test's own X display, taken through the login chain to the home screen against the
// scripted web and game-server peers (ProgramHome.h), then clicked with XTest where the content's levels
// place the buttons. The web peer answers the requests the screens send with a few players, rows and
// notes, so each list shows content; each screen is saved as a PNG, checked to be drawn and changed,
// and checked where the content places its frame, rows and marks. The prior notes arrive with the
// first user information and are acknowledged on the web service one after another; the option
// dialog's volume steps reach the settings file the program writes.

#include "ProgramHome.h"
#include "WaitFor.h"

#include "kren/server/Base64.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;
namespace program = krentest::program;
using program::Colour;

constexpr std::uint32_t ownId = 17;

// --- the content pack's sources, read where the program's levels place things

// A source of the content pack below content/ui, read once.
const json& contentFile(const std::string& path)
{
    static std::map<std::string, json> read;
    const auto found = read.find(path);
    if (found != read.end()) {
        return found->second;
    }
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/content/ui/" + path);
    return read.emplace(path, json::parse(in, nullptr, false)).first->second;
}

std::uint32_t idOf(const json& value)
{
    if (value.is_string()) {
        return static_cast<std::uint32_t>(std::stoul(value.get<std::string>(), nullptr, 0));
    }
    return value.is_number() ? value.get<std::uint32_t>() : 0;
}

struct Point {
    double x = 0;
    double y = 0;
};

// The design place of every node of a level (its own position plus its parents'), by node id.
std::map<std::uint32_t, Point> placesOf(const std::string& level)
{
    std::map<std::uint32_t, Point> places;
    const auto walk = [&](const auto& self, const json& node, Point at) -> void {
        if (node.contains("position")) {
            at.x += node["position"][0].get<double>();
            at.y += node["position"][1].get<double>();
        }
        if (node.contains("id")) {
            places.emplace(idOf(node["id"]), at);
        }
        for (const json& child : node.value("children", json::array())) {
            self(self, child, at);
        }
    };
    for (const json& node : contentFile(level)["nodes"]) {
        walk(walk, node, {});
    }
    return places;
}

Point placeOf(const std::string& level, std::uint32_t id)
{
    const auto places = placesOf(level);
    const auto found = places.find(id);
    EXPECT_NE(found, places.end()) << level << " places no node " << std::hex << id;
    return found == places.end() ? Point {} : found->second;
}

// One coloured quad of a cluster model: its rectangle around the model's origin and its colour.
struct Quad {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    Colour colour { 0, 0, 0 };
};

Quad quadOf(const std::string& cluster, std::uint32_t model, std::size_t index)
{
    for (const json& entry : contentFile(cluster)["models"]) {
        if (idOf(entry["id"]) == model && entry.contains("quads") && index < entry["quads"].size()) {
            const json& quad = entry["quads"][index];
            const std::string colour = quad["colour"].get<std::string>();
            const auto channel = [&](int at) { return std::stoi(colour.substr(1 + 2 * at, 2), nullptr, 16); };
            return { quad["rect"][0].get<double>(), quad["rect"][1].get<double>(), quad["rect"][2].get<double>(),
                quad["rect"][3].get<double>(), Colour { channel(0), channel(1), channel(2) } };
        }
    }
    ADD_FAILURE() << cluster << " has no quad " << index << " in model " << std::hex << model;
    return {};
}

// --- what the peers answer

// The web service's reply to the request that `name` names (the API method), numbered `no`; a
// standing one answers every such request.
json answer(const std::string& name, json body, int no, bool standing = true)
{
    json reply = krentest::acceptedReply(std::move(body), no);
    reply["for"] = name;
    if (standing) {
        reply["repeat"] = true;
    }
    return reply;
}

json listedUser(std::uint32_t id, const std::string& name, const std::string& comment = "")
{
    return { { "pid", std::to_string(id) }, { "name", name }, { "type", "user" }, { "comment", comment },
        { "icon", "" }, { "level", 3 } };
}

// The followed players.
constexpr std::uint32_t followed[] = { 31, 32, 33 };

// The own user: twenty follow places, notes new past 100 up to 200, the prior-note marker as given.
json ownUser(std::int64_t priorMarker, std::int64_t priorLast)
{
    json body = { { "pid", std::to_string(ownId) }, { "type", "user" }, { "name", "me" }, { "comment", "" },
        { "icon", "" }, { "level", 12 }, { "max_level", 30 }, { "money", "12345" }, { "free_stone", 3 },
        { "paid_stone", 0 }, { "follow_max", 20 }, { "follow_limit", 50 }, { "offer_stone", 0 },
        { "area", { { "area", 0 }, { "status", 0 }, { "comment", "" } } }, { "ranking_key", "K1" },
        { "login_bonus", 0 }, { "notebook", { { "marker", 100 }, { "last", 200 } } },
        { "priornote", { { "marker", priorMarker }, { "last", priorLast } } },
        { "achievement", { { "marker", 0 }, { "last", 0 } } } };
    return body;
}

// A picture of one colour, as the album service sends it: PNG bytes in base64.
std::string picture(Colour colour, int width, int height)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), static_cast<unsigned char>(colour.r),
        static_cast<unsigned char>(colour.g), static_cast<unsigned char>(colour.b));
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<std::uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return kren::server::base64Encode(bytes.data(), bytes.size());
}

constexpr Colour albumPicture { 0x30, 0xd0, 0x60 };

// The dates of the two prior notes. The notes are shown from the end of the notebook, which holds the
// reply newest entry first: the level-up note, first in the reply, is shown first.
constexpr std::int64_t textNoteDate = 20;
constexpr std::int64_t levelUpNoteDate = 10;

// Everything the web service answers in these runs: the login chain's replies, then the home screen's.
// `priorNotes` says whether the player has two prior notes waiting.
json webReplies(bool priorNotes)
{
    const std::int64_t priorMarker = priorNotes ? 0 : textNoteDate;
    json follow = json::array();
    for (const std::uint32_t id : followed) {
        follow.push_back(listedUser(id, "follow" + std::to_string(id), "hello"));
    }
    const auto ranked = [](int type, int count) {
        json list = json::array();
        for (int i = 0; i < count; ++i) {
            // The first of the area ranking is a followed player.
            const std::uint32_t id = type == 0 && i == 0 ? followed[0] : static_cast<std::uint32_t>(40 + 10 * type + i);
            json entry = listedUser(id, "rank" + std::to_string(type) + "-" + std::to_string(i), "comment");
            entry["point"] = type == 5 ? "1500.4" : std::to_string(100000 - 1000 * i);
            list.push_back(entry);
        }
        return json { { "ranking_key", "K1" }, { "area", 0 }, { "type", type }, { "list", list } };
    };
    json album = json::array();
    for (const std::uint32_t id : { 51u, 52u }) {
        json rarities = json::array();
        for (int rarity = 1; rarity <= 5; ++rarity) {
            // Player 51 holds seven pieces of rarity 1 (new) and three of rarity 3; player 52 two of rarity 2.
            const int pieces = id == 51 ? (rarity == 1 ? 7 : rarity == 3 ? 3 : 0) : (rarity == 2 ? 2 : 0);
            rarities.push_back({ { "piece", pieces }, { "hash", "h" + std::to_string(id) + std::to_string(rarity) },
                { "date", id == 51 && rarity == 1 ? 500 : 0 } });
        }
        album.push_back({ { "pid", std::to_string(id) }, { "name", "album" + std::to_string(id) },
            { "rarities", rarities } });
    }
    const auto note = [](std::int64_t date, int priority, const std::string& brief, const std::string& detail,
                          const std::string& content) {
        return json { { "date", date }, { "priority", priority }, { "brief", brief }, { "detail", detail },
            { "content", content } };
    };
    json replies = json::array({
        answer("newgame", { { "aid", "4242" }, { "scode", "SC-1" } }, 1, false),
        answer("login",
            { { "pid", std::to_string(ownId) }, { "transaction_id", "tok" }, { "key", krentest::encodedServerKey() } },
            2, false),
        answer("loadAchievement", { { "achievements", json::array() } }, 3),
        answer("loadPlayerLevelMasters",
            { { "level",
                json::array({ { { "id", 12 }, { "name", "level twelve" }, { "short_name", "L12" }, { "type", 1 },
                                  { "param1", 0 }, { "param2", 0 }, { "subParam", 0 }, { "notice", 5 },
                                  { "reward", -5 } },
                    { { "id", 30 }, { "name", "top" }, { "short_name", "T" }, { "type", 1 }, { "param1", 0 },
                        { "param2", 0 }, { "subParam", 0 }, { "notice", 5 }, { "reward", 100 } } }) } },
            4),
        answer("loadUserInfo", ownUser(priorMarker, textNoteDate), 5),
        answer("getProfileImage", { { "list", json::array() } }, 6),
        answer("getFollow", { { "follow", follow } }, 7),
        answer("getAchievement", { { "pid", std::to_string(ownId) }, { "achievements", json::array() } }, 8),
        answer("getIcon", { { "icon", json::array() } }, 9),
        answer("getUserInfo", { { "list", json::array() } }, 10),
        // The prior notes once; asked again, the service has none left.
        answer("getPriorNote",
            { { "notes",
                json::array({ note(levelUpNoteDate, 860, "level up", "", ""),
                    note(textNoteDate, 100, "prior brief", "prior detail", "") }) } },
            11, false),
        answer("getPriorNote", { { "notes", json::array() } }, 12),
        answer("getAlbum", { { "list", album } }, 13),
        answer("getAlbumImage", { { "hash", "h" }, { "image", picture(albumPicture, 280, 260) } }, 14),
        // Newest last in the reply: the rows list it first. Dates above the note marker (100) are new.
        answer("getNote",
            { { "notes",
                json::array({ note(50, 100, "old note", "", "3個"), note(150, 100, "plain note", "", ""),
                    note(200, 100, "new note", "first\\nsecond", "1500000<G>") }) } },
            15),
    });
    int no = 16;
    for (const int type : { 0, 1, 2, 3, 4, 5 }) {
        // Three, ten, two, one, four and five players.
        const int counts[] = { 3, 10, 2, 1, 4, 5 };
        json reply = answer("getRanking", ranked(type, counts[type]), no++);
        reply["with"] = { { "type", type } };
        replies.push_back(reply);
    }
    for (const char* marker : { "setPriorNoteMarker", "setNoteMarker", "setAlbumMarker", "setInfoMarker",
             "setAchievementMarker" }) {
        replies.push_back(answer(marker, json::object(), no++));
    }
    return replies;
}

// The game server plays the login and the session, then lets the home screen ask what it asks (the
// online state of the players it shows, now and then) until the program ends.
std::string gameScript()
{
    return krentest::sessionBeginScript(ownId, 60000) + "expect-close 110000\n";
}

// The markers the web service was told for the prior notes, in order.
std::vector<std::int64_t> priorNoteMarkers(const qvtest::WebPeer& web)
{
    std::vector<std::int64_t> markers;
    for (const auto& request : web.requests()) {
        const auto body = json::parse(request["body"].get<std::string>(), nullptr, false);
        if (!body.is_discarded() && body["header"].value("method", "") == "setPriorNoteMarker") {
            markers.push_back(body["body"].value("marker", std::int64_t { -1 }));
        }
    }
    return markers;
}

std::size_t countOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// --- the screens, where the content places their parts

const std::string homeLevel = "home_v2/home.json";
const std::string homeCluster = "home_v2/home_cluster.json";

struct Picture : program::HomePicture {
    // A quad of a model drawn with its own colour at a design place, over most of its area.
    bool drawsQuad(Point at, const Quad& quad, double least = 0.8, int tolerance = 24) const
    {
        return share(at.x + quad.x0, at.y + quad.y0, at.x + quad.x1, at.y + quad.y1, quad.colour, tolerance) > least;
    }
    // Lit pixels (text in glyphs) in a design rectangle around a place.
    bool lit(Point at, double x0, double y0, double x1, double y1, double least = 0.01) const
    {
        return share(at.x + x0, at.y + y0, at.x + x1, at.y + y1) > least;
    }

    // The level-up dialog over the home screen: its backdrop, the level panel with the second tier's
    // frame (levels 11 to 20) and the level's title in glyphs, the reward panel, the close button.
    bool showsTheLevelUp() const
    {
        const std::string level = "playerlevelup/playerlevelup.json";
        const std::string cluster = "playerlevelup/playerlevelup_cluster.json";
        const Point panel = placeOf(level, 0x32b945ca);
        const Point reward = placeOf(level, 0x7723ec23);
        const Point close = placeOf(level, 0x14ebbf04);
        const Quad tier1 = quadOf(cluster, 0x32b945ca, 1);
        const Quad tier2 = quadOf(cluster, 0x32b945ca, 2);
        return drawsQuad({}, quadOf(cluster, 0x0001f001, 0), 0.3) && drawsQuad(panel, tier2)
            && share(panel.x + tier1.x0, panel.y + tier1.y0, panel.x + tier1.x1, panel.y + tier1.y1, tier1.colour)
            < 0.05
            && lit(panel, -280, 0, 280, 28) && drawsQuad(reward, quadOf(cluster, 0x7723ec23, 0), 0.5)
            && drawsQuad(close, quadOf(cluster, 0x14ebbf04, 0), 0.5);
    }
    // A text dialog over the dimmed home screen: the pale frame, the title in glyphs, the blue yes
    // button in its lower half.
    bool showsTheTextDialog() const
    {
        return share(400, -110, 620, -90, Colour { 0x0c, 0x12, 0x1d }, 16) > 0.9
            && share(-272, -20, -268, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5
            && share(268, -20, 272, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5 && yesButton().has_value();
    }
    std::optional<std::pair<int, int>> yesButton() const
    {
        return centreOf(Colour { 0x3a, 0x7a, 0xd0 }, -272, -133, 272, 0);
    }

    // A tab over the home screen: its panel where `free` (a rectangle around the panel's place) shows
    // it, and its back button.
    bool showsATab(const std::string& level, std::uint32_t back, const Quad& free) const
    {
        const Point panel = placeOf(level, 0x6d0a0002);
        return drawsQuad(panel, { free.x0, free.y0, free.x1, free.y1, quadOf(homeCluster, 0x6d0a0002, 0).colour })
            && drawsQuad(placeOf(level, back), quadOf(homeCluster, back, 0), 0.6);
    }
    // The follow tab's panel above its pages, left of the caption; a ranking tab's between the area
    // ranking's first two panels.
    static Quad followTabFree() { return { -440, 254, -330, 259 }; }
    static Quad rankingTabFree() { return { -157, -180, -143, 220 }; }

    // Follow page k of the tab (five side by side, at seven tenths of their size, 210 apart): the
    // design rectangle of its list.
    static std::array<double, 4> followList(int page)
    {
        const Point list = placeOf("home_v2/follow.json", 0x18154b68);
        const Quad area = quadOf(homeCluster, 0x18154b68, 0);
        const double x = 210.0 * (page - 2);
        return { x + 0.7 * (list.x + area.x0), 0.7 * (list.y + area.y0), x + 0.7 * (list.x + area.x1),
            0.7 * (list.y + area.y1) };
    }
    double followListShare(int page, std::optional<Colour> colour = {}) const
    {
        const auto r = followList(page);
        return share(r[0], r[1], r[2], r[3], colour);
    }
    // The follow tab: the first page lists the followed players (names in glyphs), the third page
    // lists nobody (twenty places: ten on the first page, ten empty ones on the second); the header's
    // count is written.
    bool showsTheFollowTab() const
    {
        return showsATab("home_v2/back_follow.json", 0x0210d235, followTabFree()) && followListShare(0) > 0.02
            && followListShare(2) < 0.001 && lit(placeOf("home_v2/back_follow.json", 0x57fd1060), -150, -12, 150, 12);
    }

    // Row r of ranking panel `kind`: its design place (the panel's rows placed by its level, the area
    // ranking's three panels 300 apart).
    static Point rankingRow(int kind, int row)
    {
        static constexpr std::uint32_t rows[] = { 0x38f64778, 0x21ff16c2, 0x56f82654, 0x489cb3f7, 0x3f9b8361,
            0x2692d2db, 0x5195e24d, 0x412affdc, 0x362dcf4a, 0x2a3dd068 };
        const double offsets[] = { -300, 0, 300, 0, 0, 0 };
        Point at = placeOf("home_v2/ranking.json", rows[row]);
        at.x += offsets[kind];
        return at;
    }
    // Panel `kind` shows `count` ranked players: their rows' names in glyphs, the end-of-list row after
    // them in its own colour, no names below it.
    bool showsRanking(int kind, int count) const
    {
        const Quad end = quadOf(homeCluster, 0x1f6078af, 0);
        for (int row = 0; row < 10; ++row) {
            const Point at = rankingRow(kind, row);
            if (row == count) {
                // Right of its two texts.
                if (!drawsQuad(at, { end.x1 - 8, end.y0 + 4, end.x1 - 2, end.y1 - 4, end.colour })) {
                    return false;
                }
            } else if (lit(at, 70, -25, 290, -3, 0.02) != (row < count)) {
                return false;
            }
        }
        return true;
    }
    // The followed mark on the first row of panel `kind`.
    bool marksFollowed(int kind, int row) const
    {
        // Drawn through the panel's own translucency.
        return drawsQuad(rankingRow(kind, row), quadOf(homeCluster, 0x38f64778, 3), 0.5, 60);
    }
};

// Reads the settings file the program wrote: NAME=value lines.
std::map<std::string, std::string> storedSettings(const qvtest::TempDir& home)
{
    std::map<std::string, std::string> values;
    std::ifstream in(program::settingsFile(home));
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

} // namespace

TEST(ProgramHomeDialogs, ThePriorNotesTheFollowTabAndTheAreaRankingTabShowWhatTheServicesSent)
{
    program::ProgramHome run("program-home-lists", webReplies(true), gameScript());
    ASSERT_TRUE(run.start());
    const auto offer = run.startTheLogin();
    ASSERT_TRUE(offer) << run.peers();
    run.declineTheOffer(*offer);

    // The level-up note is shown first, in the level-up dialog.
    const auto levelUp = run.screen("levelup", &Picture::showsTheLevelUp);
    ASSERT_TRUE(levelUp) << run.peers();
    EXPECT_TRUE(priorNoteMarkers(run.web()).empty()) << "nothing is acknowledged while the note is shown";
    const Point close = placeOf("playerlevelup/playerlevelup.json", 0x14ebbf04);
    run.clickAt(close.x, close.y);

    // Then the other note as a text dialog, once the level-up note is acknowledged.
    const auto text = run.screen("prior-note", &Picture::showsTheTextDialog);
    ASSERT_TRUE(text) << run.peers();
    EXPECT_TRUE(qvtest::waitFor([&] { return !priorNoteMarkers(run.web()).empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(priorNoteMarkers(run.web()), std::vector<std::int64_t> { levelUpNoteDate });
    const auto yes = text->yesButton();
    run.click(yes->first, yes->second);

    ASSERT_TRUE(run.screen("home", &Picture::showsTheHome)) << run.peers();
    EXPECT_TRUE(qvtest::waitFor([&] { return priorNoteMarkers(run.web()).size() >= 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(priorNoteMarkers(run.web()), (std::vector<std::int64_t> { levelUpNoteDate, textNoteDate }));

    // The follow tab lists the followed players; its back button brings the home screen back.
    const Point followTab = placeOf(homeLevel, 0x5ea7a69e);
    run.clickAt(followTab.x, followTab.y);
    ASSERT_TRUE(run.screen("follow", &Picture::showsTheFollowTab)) << run.peers();
    const Point followBack = placeOf("home_v2/back_follow.json", 0x0210d235);
    run.clickAt(followBack.x, followBack.y);
    ASSERT_TRUE(run.screen("follow-closed", &Picture::showsTheHome)) << run.peers();

    // The area ranking tab asks the service for its three kinds of the selected area and lists what
    // came; the followed player in the first ranking wears the followed mark. The rating tab opens
    // after it and asks for its own kind.
    const struct {
        const char* name;
        std::uint32_t button;
        const char* level;
        std::vector<std::pair<int, int>> panels; // kind, players
    } tabs[] = {
        { "area-rankings", 0x1a9ad758, "home_v2/back_area_rank.json", { { 0, 3 }, { 1, 10 }, { 2, 2 } } },
        // A second tab in the same visit: the closed area tab leaves nothing over its button.
        { "rating-ranking", 0x79322fc1, "home_v2/back_rating_rank.json", { { 5, 5 } } },
    };
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.name);
        const Point button = placeOf(homeLevel, tab.button);
        EXPECT_TRUE(run.waitForStillness());
        run.clickAt(button.x, button.y);
        const auto shown = run.screen<Picture>(tab.name, [&](const Picture& picture) {
            bool all = picture.showsATab(tab.level, 0x66ce52db, Picture::rankingTabFree());
            for (const auto& [kind, players] : tab.panels) {
                all = all && picture.showsRanking(kind, players);
            }
            return all && (tab.button != 0x1a9ad758 || (picture.marksFollowed(0, 0) && !picture.marksFollowed(0, 1)));
        });
        ASSERT_TRUE(shown) << run.peers();
        const Point back = placeOf(tab.level, 0x66ce52db);
        EXPECT_TRUE(run.waitForStillness());
        run.clickAt(back.x, back.y);
        ASSERT_TRUE(run.screen(std::string(tab.name) + "-closed", &Picture::showsTheHome)) << run.peers();
    }
    // One request a kind.
    std::vector<int> kinds;
    for (const auto& request : run.web().requests()) {
        const auto body = json::parse(request["body"].get<std::string>(), nullptr, false);
        if (!body.is_discarded() && body["header"].value("method", "") == "getRanking") {
            kinds.push_back(body["body"].value("type", -1));
        }
    }
    EXPECT_EQ(kinds, (std::vector<int> { 0, 1, 2, 5 }));

    EXPECT_TRUE(run.end());
}

namespace {

struct DialogPicture : Picture {
    // A home dialog's frame: its backdrop and title bar where its level places them, the close button.
    bool showsADialog(const std::string& level, const std::string& cluster, std::uint32_t backdropModel,
        std::uint32_t titleModel, std::uint32_t close) const
    {
        const Quad backdrop = quadOf(cluster, backdropModel, 0);
        // The backdrop's left margin, beside the list.
        return drawsQuad({}, { backdrop.x0 + 4, -100, backdrop.x0 + 26, 100, backdrop.colour })
            && drawsQuad(placeOf(level, 0x66ce52db), quadOf(cluster, titleModel, 0), 0.6)
            && drawsQuad(placeOf(level, close), quadOf(cluster, close, 0), 0.5);
    }

    // The album: its frame, the rows of the two players with their names, the pictures the service sent
    // in the slots that hold pieces (the mask covering the pieces not held), the "new" badge only on the
    // slot with a date past the album marker.
    static Point albumSlot(int row, int column)
    {
        // Rows 170 apart from the list's top; thumbnails 100 + 180 x column right of the row, 90 below.
        const Point list = placeOf("album/album.json", 0x3c6e41c0);
        const Quad area = quadOf("album/album_cluster.json", 0x0001d104, 0);
        return { list.x + 100 + 180.0 * column, list.y + area.y1 - 170.0 * row - 90 };
    }
    double albumPictureShare(int row, int column) const
    {
        const Point at = albumSlot(row, column);
        // The picture's left part, which no mask of one to seven pieces covers.
        return share(at.x - 66, at.y - 60, at.x - 56, at.y + 60, albumPicture);
    }
    bool albumBadge(int row, int column) const
    {
        const Point list = placeOf("album/album.json", 0x3c6e41c0);
        const Quad area = quadOf("album/album_cluster.json", 0x0001d104, 0);
        const Quad badge = quadOf("album/album_cluster.json", 0x38d92a8d, 1 + column);
        return drawsQuad({ list.x, list.y + area.y1 - 170.0 * row }, badge, 0.6);
    }
    bool showsTheAlbum() const
    {
        const Point list = placeOf("album/album.json", 0x3c6e41c0);
        const Quad area = quadOf("album/album_cluster.json", 0x0001d104, 0);
        return showsADialog("album/album.json", "album/album_cluster.json", 0x0001d100, 0x0001d101, 0x1062929e)
            && lit({ list.x, list.y + area.y1 }, 10, -26, 300, -2, 0.02)
            && lit({ list.x, list.y + area.y1 - 170 }, 10, -26, 300, -2, 0.02) && albumPictureShare(0, 0) > 0.8
            && albumPictureShare(0, 2) > 0.8 && albumPictureShare(1, 1) > 0.8 && albumPictureShare(0, 1) < 0.01
            && albumPictureShare(1, 0) < 0.01 && albumBadge(0, 0) && !albumBadge(0, 1) && !albumBadge(1, 1);
    }

    // The notes: three rows, newest first; the "new" badge on the two past the note marker, the content
    // mark on the two with a count or amount, dates and briefs in glyphs.
    Point noteRow(int row) const
    {
        const Point list = placeOf("note/note.json", 0x3c6e41c0);
        const Quad area = quadOf("note/note_cluster.json", 0x0001d204, 0);
        return { list.x, list.y + area.y1 - 48.0 * row };
    }
    bool noteMark(int row, std::size_t quad) const
    {
        return drawsQuad(noteRow(row), quadOf("note/note_cluster.json", 0x1ba5c6a1, quad), 0.6);
    }
    bool showsTheNotes() const
    {
        bool rows = true;
        for (int row = 0; row < 3; ++row) {
            rows = rows && lit(noteRow(row), 36, -22, 236, -4, 0.02) && lit(noteRow(row), 240, -24, 690, -2, 0.02);
        }
        return showsADialog("note/note.json", "note/note_cluster.json", 0x0001d200, 0x0001d201, 0x1f455cff) && rows
            && !lit(noteRow(3), 36, -22, 690, -2, 0.001) && noteMark(0, 1) && noteMark(1, 1) && !noteMark(2, 1)
            && noteMark(0, 2) && !noteMark(1, 2) && noteMark(2, 2);
    }

    // The options: the three volume rows' eleven steps and arrows, the six voice sets, the two buttons.
    bool showsTheOptions() const
    {
        const std::string level = "option/option.json";
        const std::string cluster = "option/option_cluster.json";
        const Quad step = quadOf(cluster, 0x0001e001, 1);
        bool steps = true;
        for (const std::uint32_t node : { 0x23962eafu, 0x2b0ac637u, 0x6b9c43fau, 0x30c36921u, 0x6dddb35bu, 0x1114bbafu }) {
            steps = steps && drawsQuad(placeOf(level, node), step);
        }
        bool voices = true;
        for (const std::uint32_t node : { 0x7d804876u, 0x2835db61u }) {
            voices = voices && drawsQuad(placeOf(level, node), quadOf(cluster, 0x0001e003, 0), 0.5)
                && lit(placeOf(level, node), -60, -12, 60, 12);
        }
        return showsADialog(level, cluster, 0x0001d300, 0x0001d301, 0x4309592c) && steps && voices
            && drawsQuad(placeOf(level, 0x672909cc), quadOf(cluster, 0x0001e002, 0), 0.5)
            && drawsQuad(placeOf(level, 0x43d2ba1f), quadOf(cluster, 0x0001e005, 0), 0.5);
    }
};

// The requests of the web peer with method `method`, their bodies.
std::vector<json> bodiesOf(const qvtest::WebPeer& web, const std::string& method)
{
    std::vector<json> bodies;
    for (const auto& request : web.requests()) {
        const auto body = json::parse(request["body"].get<std::string>(), nullptr, false);
        if (!body.is_discarded() && body["header"].value("method", "") == method) {
            bodies.push_back(body["body"]);
        }
    }
    return bodies;
}

} // namespace

TEST(ProgramHomeDialogs, TheAlbumNoteAndOptionDialogsOpenFromTheirButtonsAndTheVolumesReachTheSettings)
{
    program::ProgramHome run("program-home-dialogs", webReplies(false), gameScript());
    ASSERT_TRUE(run.start());
    const auto offer = run.startTheLogin();
    ASSERT_TRUE(offer) << run.peers();
    run.declineTheOffer(*offer);
    const auto home = run.screen("home", &DialogPicture::showsTheHome);
    ASSERT_TRUE(home) << run.peers();
    // A closed dialog leaves nothing of itself, its pressed close button included, over the home screen.
    const auto leftNothingAt = [&](const Point& at, double halfWidth) {
        return qvtest::waitFor(
            [&] {
                return run.grab<DialogPicture>().differenceIn(*home, at.x - halfWidth, at.y - 22, at.x + halfWidth, at.y + 22)
                    < 0.05;
            },
            std::chrono::seconds(10));
    };

    // The album: the list the service sent, the thumbnails it sent for the slots with pieces, the
    // album marker raised to the newest slot's date.
    const Point album = placeOf(homeLevel, 0x4c57bd5c);
    run.clickAt(album.x, album.y);
    ASSERT_TRUE(run.screen("album", &DialogPicture::showsTheAlbum)) << run.peers();
    EXPECT_TRUE(qvtest::waitFor([&] { return !bodiesOf(run.web(), "setAlbumMarker").empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(bodiesOf(run.web(), "setAlbumMarker"), (std::vector<json> { json { { "marker", 500 } } }));
    std::vector<std::pair<std::string, int>> thumbnails;
    for (const json& body : bodiesOf(run.web(), "getAlbumImage")) {
        thumbnails.emplace_back(body.value("pid", ""), body.value("rarity", 0));
    }
    std::sort(thumbnails.begin(), thumbnails.end());
    EXPECT_EQ(thumbnails, (std::vector<std::pair<std::string, int>> { { "51", 1 }, { "51", 3 }, { "52", 2 } }));
    const Point albumClose = placeOf("album/album.json", 0x1062929e);
    run.clickAt(albumClose.x, albumClose.y);
    ASSERT_TRUE(run.screen("album-closed", &DialogPicture::showsTheHome)) << run.peers();
    EXPECT_TRUE(leftNothingAt(albumClose, 100)) << "the album dialog's close button stays drawn";

    // The notes, newest first, the note marker raised to the newest note's date.
    const Point notes = placeOf(homeLevel, 0x0faab263);
    run.clickAt(notes.x, notes.y);
    ASSERT_TRUE(run.screen("notes", &DialogPicture::showsTheNotes)) << run.peers();
    EXPECT_TRUE(qvtest::waitFor([&] { return !bodiesOf(run.web(), "setNoteMarker").empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(bodiesOf(run.web(), "setNoteMarker"), (std::vector<json> { json { { "marker", 200 } } }));
    const Point notesClose = placeOf("note/note.json", 0x1f455cff);
    run.clickAt(notesClose.x, notesClose.y);
    ASSERT_TRUE(run.screen("notes-closed", &DialogPicture::showsTheHome)) << run.peers();
    EXPECT_TRUE(leftNothingAt(notesClose, 100)) << "the notes dialog's close button stays drawn";

    // The options: a step of the effects row, the music row's right arrow and a voice set, each stored
    // in the settings file as it is chosen.
    const std::string option = "option/option.json";
    const Point options = placeOf(homeLevel, 0x6c15e25e);
    run.clickAt(options.x, options.y);
    ASSERT_TRUE(run.screen("options", &DialogPicture::showsTheOptions)) << run.peers();
    EXPECT_NE(storedSettings(run.home())["SE"], "80") << "nothing chosen yet";
    const auto stored = [&](const std::string& name, const std::string& value) {
        return qvtest::waitFor(
            [&] {
                const auto values = storedSettings(run.home());
                const auto found = values.find(name);
                return found != values.end() && found->second == value;
            },
            std::chrono::seconds(30));
    };
    const Point effectsStep8 = placeOf(option, 0x6547cbc8);
    run.clickAt(effectsStep8.x, effectsStep8.y);
    EXPECT_TRUE(stored("SE", "80")) << program::readFile(program::settingsFile(run.home()));
    const Point musicUp = placeOf(option, 0x672909cc);
    run.clickAt(musicUp.x, musicUp.y);
    EXPECT_TRUE(stored("BGM", "60")) << program::readFile(program::settingsFile(run.home()));
    const Point voiceSet3 = placeOf(option, 0x37160407);
    run.clickAt(voiceSet3.x, voiceSet3.y);
    EXPECT_TRUE(stored("VOICE_DIR", "3")) << program::readFile(program::settingsFile(run.home()));
    const Point optionsClose = placeOf(option, 0x4309592c);
    run.clickAt(optionsClose.x, optionsClose.y);
    ASSERT_TRUE(run.screen("options-closed", &DialogPicture::showsTheHome)) << run.peers();
    EXPECT_TRUE(leftNothingAt(optionsClose, 100)) << "the options dialog's close button stays drawn";

    EXPECT_TRUE(run.end());
    // What the player chose outlives the program; the voices row was left as it was.
    const auto values = storedSettings(run.home());
    EXPECT_EQ(values.at("SE"), "80");
    EXPECT_EQ(values.at("BGM"), "60");
    EXPECT_EQ(values.at("VOICE_DIR"), "3");
    EXPECT_EQ(values.count("VOICE") ? values.at("VOICE") : "50", "50");
}
