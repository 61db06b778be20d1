// The game program itself, started as a child on the test's X display against the scripted HTTPS
// peer and the scripted secure game-server peer, and played with synthetic mouse clicks (XTest) as a
// player would on a first run: the logo, the title (its start prompt and buttons revealed), one click
// on the start area, the account-service offer (answered "no" by its button), then the login chain
// through both servers to the home screen, where the first area is picked and started and the game
// server receives the game request. Each screen's picture is read from the canvas with Xlib,
// checked where its main element is placed, and saved in the test's output folder.

#include "ProgramHome.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace program = krentest::program;
using program::Colour;

constexpr int ownId = 17;

using Picture = program::HomePicture;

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
    program::ProgramHome run("program-login", firstRunReplies(),
        krentest::sessionBeginScript(ownId, 60000) +
            // The home screen asks for the online state of the players it shows (the own one here).
            "expect 0 _ex_ userinfo 17\n"
            // The game request of area 0, sent by the start button.
            "expect-re 0 hello (?=.*\\bgamemode=0\\b)(?=.*\\barea=0\\b).*\n");
    ASSERT_TRUE(run.start());

    const auto dialog = run.startTheLogin();
    ASSERT_TRUE(dialog) << run.peers();
    EXPECT_TRUE(krentest::receivedNames(run.web()).empty()) << "the login waits for the answer";
    run.declineTheOffer(*dialog);

    ASSERT_TRUE(run.screen("home", &Picture::showsTheHome)) << run.peers();
    EXPECT_EQ(krentest::receivedNames(run.web()),
        (std::vector<std::string> { "newgame", "login", "loadAchievement", "loadPlayerLevelMasters",
            "loadUserInfo", "getProfileImage", "getFollow", "getAchievement", "loadUserInfo" }));

    // The player picks the first area and starts: the game server receives the game request.
    const Picture shown = run.grab<Picture>();
    ASSERT_TRUE(shown.showsTheAreaPanel());
    run.click(shown.pixelX(-540), shown.pixelY(10));
    const bool panelSeen = qvtest::waitFor(
        [&] { return run.grab<Picture>().showsTheAreaPanel() || !run.running(); }, std::chrono::seconds(30));
    const Picture panel = run.grab<Picture>();
    EXPECT_TRUE(panel.savePng(program::outputFolder() / "program-login-area-panel.png"));
    ASSERT_TRUE(panelSeen && run.running()) << run.said();
    run.click(panel.pixelX(480), panel.pixelY(-240));
    // The game server saw its login, the session begin and the game request.
    EXPECT_TRUE(run.game().finished(std::chrono::seconds(60))) << run.game().errors() << run.said();

    EXPECT_TRUE(run.end());
}
