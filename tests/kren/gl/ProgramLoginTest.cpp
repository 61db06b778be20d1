// The game program itself, started as a child on the test's X display against the scripted HTTPS
// peer and the scripted secure game-server peer, and played with synthetic mouse clicks (XTest) as a
// player would on a first run: the logo, the title (its start prompt and buttons revealed), one click
// on the start area, the account-service offer (answered "no" by its button), then the login chain
// through both servers to the home screen, where the first area is picked and started and the game
// server receives the game request. Each screen's picture is read from the canvas with Xlib,
// checked where its main element is placed, and saved in the test's output folder.

#include "../net/FirstRunPeers.h"
#include "PrivateDisplay.h"
#include "DesignPicture.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "kren/client/web/RixSettings.h"
#include "kren/framework/OffscreenLayout.h"
#include "kren/server/ServerSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using nlohmann::json;
namespace program = krentest::program;
using program::Colour;

constexpr int ownId = 17;

// The program's screens as this run sees them.
struct Picture : program::DesignPicture {
    // The logo: its text lit across the middle band, the top and bottom bands dark.
    bool showsTheLogo() const
    {
        return share(-384, -108, 384, 108) > 0.03 && share(-640, 216, 640, 360) < 0.001
            && share(-640, -360, 640, -216) < 0.001;
    }
    // The title revealed: its backdrop above (left of the web page button) with its middle band, the
    // start prompt's text lit below the band, the bottom row's blue account buttons.
    bool showsTheTitle() const
    {
        return share(-640, 300, 300, 360, Colour { 0x14, 0x1c, 0x2c }) > 0.9
            && share(-640, -36, 640, 36, Colour { 0x1e, 0x2a, 0x44 }) > 0.9
            && share(-260, -106, 260, -74) > 0.01
            && share(-420, -280, -180, -240, Colour { 0x3a, 0x7a, 0xd0 }) > 0.5
            && share(-120, -280, 120, -240, Colour { 0x3a, 0x7a, 0xd0 }) > 0.5;
    }
    // The dialog: the title dimmed by its background outside, its pale frame's edges, its dark inside
    // (the frame's own colour over the dimmed title).
    bool showsTheDialog() const
    {
        return share(-640, 300, 300, 360, Colour { 0x0a, 0x0e, 0x16 }, 16) > 0.9
            && share(-272, -20, -268, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5
            && share(268, -20, 272, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5
            && share(-100, 90, 240, 110, Colour { 0x36, 0x39, 0x45 }) > 0.8 && noButton().has_value();
    }
    // The no button's grey, in the dialog's lower right quarter.
    std::optional<std::pair<int, int>> noButton() const
    {
        return centreOf(Colour { 0x70, 0x78, 0x88 }, 0, -133, 272, 0);
    }
    // The home screen: its backdrop right of the area grid, the profile panel above, the area panel,
    // the guide, the start button (no tournament runs, so no banner).
    bool showsTheHome() const
    {
        return share(300, -110, 620, -90, Colour { 0x18, 0x24, 0x3a }) > 0.9
            && share(-600, 250, -360, 260, Colour { 0x2c, 0x4a, 0x78 }) > 0.8
            && share(340, -20, 620, 30, Colour { 0x1e, 0x30, 0x50 }) > 0.8
            && share(-280, 230, 120, 240, Colour { 0xf0, 0xe6, 0xc8 }) > 0.8
            && share(370, -280, 590, -274, Colour { 0xd0, 0x4a, 0x3a }) > 0.8;
    }
    // The selected area's panel right of the area grid, with its name in glyphs, and the first area's
    // button where the grid starts.
    bool showsTheAreaPanel() const
    {
        return share(340, -20, 620, 30, Colour { 0x1e, 0x30, 0x50 }) > 0.5 && share(340, 82, 620, 102) > 0.01
            && share(-600, -10, -480, 30, Colour { 0x32, 0x50, 0x7a }) > 0.5;
    }
};

// The replies of a first run, and the own user read again as the home screen opens.
json firstRunReplies()
{
    json replies = krentest::firstRunReplies(ownId);
    replies.push_back(krentest::ownUserReply(ownId, 9));
    return replies;
}

} // namespace

TEST(ProgramLogin, APlayerGoesFromTheLogoThroughTheTitleAndTheLoginToTheHomeScreen)
{
    // A screen of its own: the test reads the window back and clicks into it.
    qvtest::PrivateDisplay xServer;
    ASSERT_FALSE(xServer.name().empty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open " << xServer.name();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the display has no XTest";

    const auto& rix = kren::client::RixSettings::defaults();
    qvtest::WebPeer web(firstRunReplies(), rix.applicationKey, qvtest::WebPeer::Trust::Trusted,
        std::to_string(rix.sessionDivisor) + ":" + std::to_string(rix.sessionMask));
    ASSERT_NE(web.port(), 0) << web.errors();
    qvtest::SecurePeer game(qvtest::SecurePeer::header(kren::server::ServerSettings::defaults())
        + krentest::sessionBeginScript(ownId, 60000) +
        // The home screen asks for the online state of the players it shows (the own one here).
        "expect 0 _ex_ userinfo 17\n"
        // The game request of area 0, sent by the start button.
        "expect-re 0 hello (?=.*\\bgamemode=0\\b)(?=.*\\barea=0\\b).*\n");
    ASSERT_NE(game.port(), 0) << game.errors();

    qvtest::TempDir home;
    const std::string keyFile = home.write("server_pub.pem", qvtest::securePeerKey().publicPem).string();
    program::writeSettings(home,
        "WEB_BASE_URL=" + web.url("/game/quorvane") + "\nWEB_CA_FILE=" + web.caFile()
            + "\nSERVER_PUBLIC_KEY_FILE=" + keyFile + "\n");
    const std::string errors = home.str() + "/stderr.txt";
    program::Child child;
    std::vector<std::string> arguments = program::rootArguments();
    arguments.insert(arguments.end(), { "-u", "127.0.0.1", "-p", std::to_string(game.port()) });
    program::Launch launch;
    launch.standardError = errors;
    program::start(child, home, arguments, launch);
    const auto said = [&] { return "; the program said: " + program::readFile(errors); };

    const Window frame = program::waitForFrame(display, child);
    ASSERT_NE(frame, 0u) << "the program ended without a window, or none came" << said();
    const Window canvas = program::waitForCanvas(display, frame);
    ASSERT_NE(canvas, frame) << "no canvas in the frame";

    // Waits for the screen `shows` tells, then checks it against the screen before and saves it.
    Picture previous;
    const auto screen = [&](const char* name, bool (Picture::*shows)() const) {
        Picture picture;
        const bool seen = qvtest::waitFor(
            [&] {
                picture = program::grab<Picture>(display, canvas);
                return (!picture.empty() && (picture.*shows)()) || child.poll();
            },
            std::chrono::seconds(90));
        const std::string file = std::string("program-login-") + name + ".png";
        EXPECT_TRUE(picture.savePng(program::outputFolder() / file)) << file;
        EXPECT_TRUE(seen && !child.poll()) << "no " << name << " in the window (" << picture.width << "x"
                                           << picture.height << ", saved as " << file << ")" << said();
        EXPECT_TRUE(picture.drawn()) << name << " is blank";
        if (!previous.empty()) {
            EXPECT_GT(picture.differenceFrom(previous), 0.05) << name << " looks like the screen before";
        }
        previous = picture;
        return seen && !child.poll() ? std::optional<Picture>(picture) : std::nullopt;
    };

    ASSERT_TRUE(screen("logo", &Picture::showsTheLogo));
    const auto title = screen("title", &Picture::showsTheTitle);
    ASSERT_TRUE(title);
    // The start area spans the design frame's middle; its centre is the canvas's.
    program::click(display, canvas, title->pixelX(0), title->pixelY(0));

    const auto dialog = screen("dialog", &Picture::showsTheDialog);
    ASSERT_TRUE(dialog) << "web: " << testing::PrintToString(krentest::receivedNames(web));
    EXPECT_TRUE(krentest::receivedNames(web).empty()) << "the login waits for the answer";
    const auto no = dialog->noButton();
    ASSERT_TRUE(no);
    program::click(display, canvas, no->first, no->second);

    ASSERT_TRUE(screen("home", &Picture::showsTheHome))
        << "web: " << testing::PrintToString(krentest::receivedNames(web)) << "\n"
        << web.errors() << game.errors();
    EXPECT_EQ(krentest::receivedNames(web),
        (std::vector<std::string> { "newgame", "login", "loadAchievement", "loadPlayerLevelMasters",
            "loadUserInfo", "getProfileImage", "getFollow", "getAchievement", "loadUserInfo" }));

    // The player picks the first area and starts: the game server receives the game request.
    const Picture shown = program::grab<Picture>(display, canvas);
    ASSERT_TRUE(shown.showsTheAreaPanel());
    program::click(display, canvas, shown.pixelX(-540), shown.pixelY(10));
    const bool panelSeen = qvtest::waitFor(
        [&] { return program::grab<Picture>(display, canvas).showsTheAreaPanel() || child.poll(); },
        std::chrono::seconds(30));
    const Picture panel = program::grab<Picture>(display, canvas);
    EXPECT_TRUE(panel.savePng(program::outputFolder() / "program-login-area-panel.png"));
    ASSERT_TRUE(panelSeen && !child.poll()) << said();
    program::click(display, canvas, panel.pixelX(480), panel.pixelY(-240));
    // The game server saw its login, the session begin and the game request.
    EXPECT_TRUE(game.finished(std::chrono::seconds(60))) << game.errors() << said();

    ::kill(child.pid, SIGTERM);
    EXPECT_TRUE(qvtest::waitFor([&] { return child.poll(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << "status " << child.status << said();
    XCloseDisplay(display);
}
