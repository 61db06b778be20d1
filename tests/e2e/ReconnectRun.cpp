// One game of one hand whose game-server connection is cut while the first discard prompt is open
// (reconnect.peer): from the home screen into area 0's table, the prompt left unanswered, the cut,
// the reconnecting mark (a click on the hand meanwhile discards nothing), the session back (a click
// on the old prompt's tile still sends nothing), the table again once the server has restored the
// hand, and then the hand of one_hand.peer to its end: the discard asked
// again, the pon offer let go, the second discard, another seat's win, the final standings and the
// home screen.

#include "Drive.h"
#include "Runs.h"

#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace e2e {

namespace {

// The loading mark in the upper right corner while the client reconnects: the spinner's eight grey
// squares around (580, 300) and the reconnecting text, drawn right-aligned left of it.
bool showsTheReconnectMark(const Picture& p)
{
    const auto grey = [](const std::uint8_t* c) {
        return std::abs(c[0] - c[1]) < 6 && std::abs(c[1] - c[2]) < 6 && c[0] >= 0x48;
    };
    return p.shareWhere(553, 273, 607, 327, grey) > 0.15 && p.share(380, 288, 540, 312) > 0.05;
}

bool showsNoReconnectMark(const Picture& p)
{
    return !showsTheReconnectMark(p);
}

// The hand's tile under the window point is lit red, as the pointer over it lights it: the table
// has taken the pointer's move (a held table lights nothing).
bool lightsTheTileAt(const Picture& p, int x, int y)
{
    int red = 0;
    int all = 0;
    for (int row = std::max(0, y - 18); row < std::min(p.height, y + 18); ++row) {
        for (int column = std::max(0, x - 12); column < std::min(p.width, x + 12); ++column) {
            const std::uint8_t* c = p.at(column, row);
            // The grey face (about 49, 49, 46) turns to about 49, 29, 28.
            red += c[0] >= 40 && c[0] > c[1] + 12 && c[0] > c[2] + 12 ? 1 : 0;
            ++all;
        }
    }
    return all > 0 && red * 4 > all;
}

// Tells the scripted server to go on: it waits for this file (another server goes on by itself).
void signal(const std::string& path)
{
    std::ofstream(path) << "go\n";
    std::cout << "drive: told the server to go on (" << path << ")" << std::endl;
}

void play(Drive& drive, const std::string& cut, const std::string& mark, const std::string& session)
{
    const Picture home = drive.grab();
    drive.click(home.pixelX(-540), home.pixelY(10));
    const Picture area = drive.screen("area-panel", &Picture::showsTheAreaPanel, seconds(30), 0);
    drive.click(area.pixelX(480), area.pixelY(-240));

    // The table with the first discard prompt open: the dealt hand and its drawn tile. The player
    // does not answer it; the server cuts the connection.
    const Picture table = drive.screen("table-before-the-cut",
        [](const Picture& p) { return p.showsTheTable(14) && showsNoReconnectMark(p); });
    require(!showsTheReconnectMark(table), "the reconnecting mark stands over the table before the cut");
    signal(cut);

    // While the program reconnects (the server holds its login reply) the loading mark says so, over
    // the table that stays as it was.
    const Picture reconnecting = drive.screen(
        "reconnecting", [](const Picture& p) { return showsTheReconnectMark(p) && p.showsTheTable(14); },
        seconds(60), 0.001);
    // A click on the tile the open prompt asked for: the prompt died with its connection, so nothing
    // is discarded and nothing is sent (the server fails on any line now).
    const auto [x, y] = reconnecting.handTile(12, 14);
    drive.click(x, y);
    drive.screen(
        "reconnecting-after-a-click",
        [](const Picture& p) { return showsTheReconnectMark(p) && p.showsTheTable(14); }, seconds(10), 0,
        true);
    // The pointer off the hand, so that the tile lit under it later shows the table took the click.
    drive.movePointer(reconnecting.pixelX(0), reconnecting.pixelY(100));
    signal(mark);

    // The session is back (the mark goes) and the server waits before it restores the hand: a click
    // on the same tile answers nothing, since the prompt died with the old connection.
    const Picture back = drive.screen(
        "session-back",
        [x = x, y = y](const Picture& p) {
            return showsNoReconnectMark(p) && p.showsTheTable(14) && !lightsTheTileAt(p, x, y);
        },
        seconds(60), 0.001, true);
    const auto [backX, backY] = back.handTile(12, 14);
    drive.click(backX, backY);
    // The tile lit under the pointer shows that the table took the click: had the program answered
    // the old prompt, the answer would be on its way now, while the server still waits.
    drive.screen(
        "session-back-after-a-click",
        [backX = backX, backY = backY](const Picture& p) {
            return showsNoReconnectMark(p) && p.showsTheTable(14) && lightsTheTileAt(p, backX, backY);
        },
        seconds(30), 0);
    signal(session);

    // The hand restored: the table as it stood and the discard asked again under a new number.
    const Picture again = drive.screen(
        "table-after-the-reconnect",
        [](const Picture& p) { return showsNoReconnectMark(p) && p.showsTheTable(14); }, seconds(60), 0.001,
        true);
    drive.discard(again, 12, "discard-2z");
    playOneHandAfterTheFirstDiscard(drive);
}

std::string replaced(std::string text, const std::string& name, const std::string& value)
{
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
    return text;
}

} // namespace

Run reconnect(std::uint32_t ownId)
{
    // The three files the drive makes to let the server go on; they live as long as the run.
    const auto folder = std::make_shared<qvtest::TempDir>();
    const std::string cut = folder->str() + "/cut";
    const std::string mark = folder->str() + "/mark";
    const std::string session = folder->str() + "/session";
    std::string script = readScript("reconnect.peer");
    for (const auto& [name, path] :
        { std::pair { "@CUT@", cut }, { "@MARK@", mark }, { "@SESSION@", session } }) {
        script = replaced(script, name, path);
    }
    return { script, oneHandWebReplies(ownId),
        [folder, cut, mark, session](Drive& drive) { play(drive, cut, mark, session); } };
}

} // namespace e2e
