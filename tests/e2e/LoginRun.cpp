// Maintenance and refusals at login, as a player meets them on a first run: the web service is under
// maintenance when the new account is asked for, then it refuses the login, then the game server
// refuses the session. Each time the title shows the error dialog, the player answers it with its
// button and tries again: from a fresh title (the menu's "タイトルに戻る", since a title that has
// shown an error dialog shows no second one) after the web service's answers, and from the same
// title by its start area after the game server's. The last login holds and takes the player to the
// home screen.

#include "Drive.h"
#include "Runs.h"

#include "../kren/net/FirstRunPeers.h"

namespace e2e {

namespace {

using nlohmann::json;

// The web service's refusal of a request: header status 1, the body's code and message.
json refused(int code, const std::string& message)
{
    return { { "json",
        { { "header", { { "status", 1 }, { "time", 1000 } } },
            { "body", { { "code", code }, { "message", message } } } } } };
}

// The replies of a login with the stored account, from the login to the own achievements, numbered
// from `no` on. The player-level masters are read once: a later login of the same program goes on
// without them.
json storedAccountLogin(std::uint32_t id, int no, bool mastersRead)
{
    json replies = krentest::firstRunReplies(id);
    if (mastersRead) {
        replies.erase(replies.begin() + 3);
    }
    replies.erase(replies.begin()); // no new account: one is stored
    for (json& reply : replies) {
        reply["json"]["header"]["no"] = no++;
    }
    return replies;
}

json webReplies(std::uint32_t id)
{
    json replies = json::array();
    // The first login: the new account's request meets the maintenance.
    replies.push_back(
        { { "maintenance", { { "message_title", "メンテナンス" }, { "message_body", "本日12時まで" } } },
            { "code", 1 } });
    // The second: the new account is made, its login refused.
    const json firstRun = krentest::firstRunReplies(id);
    replies.push_back(firstRun[0]);
    replies.push_back(refused(301, "busy"));
    // The third: the stored account logs in and the chain goes on to the game server, which refuses.
    for (const json& reply : storedAccountLogin(id, 2, false)) {
        replies.push_back(reply);
    }
    // The fourth holds; the home screen reads the own user again as it opens.
    for (const json& reply : storedAccountLogin(id, 9, true)) {
        replies.push_back(reply);
    }
    replies.push_back(krentest::ownUserReply(id, 15));
    return replies;
}

// The refusal of the game server alone: a first run's login to the game server, refused there, then
// the stored account's login that holds, and the own user read again as the home screen opens.
json gameRefusalReplies(std::uint32_t id)
{
    json replies = krentest::firstRunReplies(id);
    for (const json& reply : storedAccountLogin(id, 9, true)) {
        replies.push_back(reply);
    }
    replies.push_back(krentest::ownUserReply(id, 15));
    return replies;
}

// The game server refuses the first session (error 1: the client drops its web session and does not
// reconnect by itself) and confirms the next one, on a connection of its own.
std::string gameScript(std::uint32_t id)
{
    const std::string login = "expect-login " + std::to_string(id) + " user pc 2.05.00.009\n";
    return "acks reply\n"
           "timeout 120000\n"
        + login
        + "send 0 error 1\n"
          "expect-close 60000\n"
          "accept\n"
        + login
        + "send 0 _ex_ loginok\n"
          "secure\n"
          "expect 0 _ex_ beginsession\n"
          "send 0 _ex_ beginsessionok\n"
          // The home screen asks for the online state of the own player.
          "expect 0 _ex_ userinfo "
        + std::to_string(id)
        + "\n"
          // Nothing else may come before the drive quits the program.
          "expect-close 180000\n";
}

// A click on the title's start area, "no" to the account-service offer: the login starts.
void startTheLogin(Drive& drive, const std::string& name)
{
    drive.tapTheStartArea(drive.screen(name + "-title", &Picture::showsTheTitle, seconds(60)));
    const Picture offer = drive.screen(name + "-offer", &Picture::showsTheDialog, seconds(30));
    const auto no = offer.noButton();
    require(no.has_value(), "the offer has no no button");
    drive.click(no->first, no->second);
}

// The error dialog the login ends in, answered by its OK button: the title again, without a dialog.
// Answers how far the message's second line reaches: the answer's code text and its message.
double answerTheError(Drive& drive, const std::string& name)
{
    // It stands where the offer stood: only its texts and buttons differ from the offer's.
    const Picture error
        = drive.screen(name + "-error", &Picture::showsTheErrorDialog, seconds(120), 0.01, true);
    const double line = error.messageLineWidth(1);
    std::cout << "drive: the error's second line spans " << line << std::endl;
    const auto ok = error.yesButton();
    require(ok.has_value(), "the error dialog has no button");
    drive.click(ok->first, ok->second);
    drive.screen(
        name + "-answered", [](const Picture& p) { return p.showsTheTitle() && p.showsNoDialog(); },
        seconds(30));
    return line;
}

// The menu's return to the title: the title fades out and a fresh one comes.
void freshTitle(Drive& drive, const std::string& name)
{
    drive.returnToTitle();
    const bool faded = qvtest::waitFor([&] { return !drive.grab().showsTheTitle(); }, seconds(20));
    drive.requireRunning("after the return to the title");
    require(faded, "the return to the title left the title as it was");
    drive.screen(name + "-fresh-title", &Picture::showsTheTitle, seconds(60));
}

void toHome(Drive& drive)
{
    drive.screen("logo", &Picture::showsTheLogo);

    // Each error dialog's second line holds the code text (F201, F1301, U001) and the answer's
    // message: the maintenance notice's, longer than the refusal's "busy"; the game server's error
    // has none.
    startTheLogin(drive, "maintenance");
    const double maintenance = answerTheError(drive, "maintenance");
    freshTitle(drive, "maintenance");

    startTheLogin(drive, "refusal");
    const double refusal = answerTheError(drive, "refusal");
    freshTitle(drive, "refusal");

    startTheLogin(drive, "game-refusal");
    const double gameRefusal = answerTheError(drive, "game-refusal");
    require(gameRefusal > 20 && refusal > gameRefusal + 30 && maintenance > refusal + 30,
        "the error dialogs' messages do not show their answers (" + std::to_string(maintenance) + ", "
            + std::to_string(refusal) + ", " + std::to_string(gameRefusal) + ")");

    // The same title takes the start tap again; this login holds.
    startTheLogin(drive, "retry");
    drive.screen("home", [](const Picture& p) { return p.showsTheHome() && p.showsTheAreaPanel(); });
}

// The game server's refusal answered, then the retry on the same title.
void toHomeAfterTheGameRefusal(Drive& drive)
{
    drive.screen("logo", &Picture::showsTheLogo);
    startTheLogin(drive, "game-refusal");
    const double gameRefusal = answerTheError(drive, "game-refusal");
    require(gameRefusal > 20, "the error dialog's message does not show the game server's code");
    startTheLogin(drive, "retry");
    drive.screen("home", [](const Picture& p) { return p.showsTheHome() && p.showsTheAreaPanel(); });
}

} // namespace

Run gameRefusal(std::uint32_t ownId)
{
    Run run;
    run.gameScript = gameScript(ownId);
    run.webReplies = gameRefusalReplies(ownId);
    run.toHome = toHomeAfterTheGameRefusal;
    run.play = [](Drive&) {};
    run.seatsFetchPictures = false;
    run.webRequests = { "newgame", "login", "loadAchievement", "loadPlayerLevelMasters", "loadUserInfo",
        "getProfileImage", "getFollow", "getAchievement", "login", "loadAchievement", "loadUserInfo",
        "getProfileImage", "getFollow", "getAchievement", "loadUserInfo" };
    return run;
}

Run logins(std::uint32_t ownId)
{
    Run run;
    run.gameScript = gameScript(ownId);
    run.webReplies = webReplies(ownId);
    run.toHome = toHome;
    // The home screen is the run's end: the drive quits from there.
    run.play = [](Drive&) {};
    run.seatsFetchPictures = false;
    // Nothing follows a refused request in its login; the last login goes on without the masters
    // read before; the home screen reads the own user.
    run.webRequests = { "newgame", "newgame", "login", "login", "loadAchievement", "loadPlayerLevelMasters",
        "loadUserInfo", "getProfileImage", "getFollow", "getAchievement", "login", "loadAchievement",
        "loadUserInfo", "getProfileImage", "getFollow", "getAchievement", "loadUserInfo" };
    return run;
}

} // namespace e2e
