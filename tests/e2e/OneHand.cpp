// One game of one hand (one_hand.peer): from the home screen into area 0's table, a discard by a
// click on its tile, a pon offer let go by the cancel button, a draw and a discard, another seat's win
// on it and its result confirmed, the final standings confirmed, and the home screen again.

#include "Drive.h"
#include "Runs.h"

#include "../kren/net/FirstRunPeers.h"

namespace e2e {

using nlohmann::json;

// The web service's replies: a first run's, the own user read again as the home screen opens.
nlohmann::json oneHandWebReplies(std::uint32_t id)
{
    json replies = krentest::firstRunReplies(id);
    replies.push_back(krentest::ownUserReply(id, 9));
    // The table reads each seat's player once for the game (the own one too); each reply lists all four, each
    // with its account kind, as the service sends it: the own record takes it, and a login after a reconnect
    // sends it.
    const auto player = [](const std::string& pid, const std::string& name) {
        return json { { "pid", pid }, { "name", name }, { "type", "user" } };
    };
    const json players = json::array({ player("21", "Ayame"), player(std::to_string(id), "me"),
        player("23", "Chika"), player("24", "Daigo") });
    for (int no = 10; no <= 13; ++no) {
        replies.push_back(krentest::acceptedReply({ { "list", players } }, no));
    }
    // The end of the game reads the own user again, then the own achievements.
    replies.push_back(krentest::ownUserReply(id, 14));
    replies.push_back(
        krentest::acceptedReply({ { "pid", std::to_string(id) }, { "achievements", json::array() } }, 15));
    // The home screen, back, reads the own user once more.
    replies.push_back(krentest::ownUserReply(id, 16));
    return replies;
}

namespace {

void play(Drive& drive)
{
    const Picture home = drive.grab();
    drive.click(home.pixelX(-540), home.pixelY(10));
    // The first area is the one selected from the start: its panel stays as it was.
    const Picture area = drive.screen("area-panel", &Picture::showsTheAreaPanel, seconds(30), 0);
    drive.click(area.pixelX(480), area.pixelY(-240));

    // The table: the round label and the dealt hand with its drawn tile.
    Picture table = drive.screen("table", [](const Picture& p) { return p.showsTheTable(14); });
    std::cout << "drive: the hand spans " << table.handSlots() << " slots" << std::endl;
    // The first discard: the lone south wind, the dealt hand's last tile.
    drive.discard(table, 12, "discard-2z");
    playOneHandAfterTheFirstDiscard(drive);
}

} // namespace

void playOneHandAfterTheFirstDiscard(Drive& drive)
{
    // D0's 7p is offered for a pon; the cancel button lets it go.
    const Picture offer
        = drive.screen("call-prompt", &Picture::showsTheCallButtons, seconds(60), tableStep, true);
    require(drive.pressUntil(offer.pixelX(120), offer.pixelY(-180), &Picture::showsNoCallButtons,
                &Picture::showsTheCallButtons, "cancel"),
        "the call prompt ended before its cancel button was clicked");
    // The next draw may already stand in the hand.
    drive.screen("call-cancelled", &Picture::showsNoCallButtons, seconds(10), tableStep);
    // The next draw, 5s; the discard of 3s, the hand's tile 10.
    const Picture drawn = drive.screen(
        "second-draw", [](const Picture& p) { return p.showsTheTable(14); }, seconds(60), tableStep);
    drive.discard(drawn, 10, "discard-3s");
    // D0 wins on it: the result, confirmed by a click on its panel before its countdown answers. On
    // a busy machine the result already fades in over the discard's screen, which then differs
    // from it only as a step at the table does.
    drive.screen("win-result", &Picture::showsTheWinResult, seconds(60), tableStep);
    // The panel takes a click once it stands still.
    const Picture win
        = drive.screen("win-confirmation", &Picture::showsTheWinConfirmation, seconds(8), 0, true);
    // Its countdown answers "yes" after 10 s of frames: on a machine so busy that it ran out before
    // the click, the answer is the same and the click is left out, with a note.
    drive.pressUntil(win.pixelX(0), win.pixelY(0), &Picture::showsNoWinConfirmation,
        &Picture::showsTheWinConfirmation, "the result's confirmation");
    drive.screen("final-standings", &Picture::showsTheStandings, seconds(60));
    // The standings' confirmation comes once the game's record is read; its click takes the player
    // home.
    const Picture standings = drive.screen(
        "standings-confirmation",
        [](const Picture& p) { return p.showsTheStandings() && p.showsTheStandingsConfirmation(); },
        seconds(60), 0, true);
    drive.click(standings.pixelX(-140), standings.pixelY(-40));
    drive.screen("home-again", &Picture::showsTheHomeAgain, seconds(60));
}

Run oneHand(std::uint32_t ownId)
{
    return { readScript("one_hand.peer"), oneHandWebReplies(ownId), play };
}

} // namespace e2e
