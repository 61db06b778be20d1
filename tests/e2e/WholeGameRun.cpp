// DRAFT: probing the screens of the whole game.

#include "Drive.h"
#include "Runs.h"

#include "../kren/net/FirstRunPeers.h"

namespace e2e {

namespace {

using nlohmann::json;

nlohmann::json webReplies(std::uint32_t id)
{
    json replies = krentest::firstRunReplies(id);
    replies.push_back(krentest::ownUserReply(id, 9));
    const json players = json::array(
        { { { "pid", "21" }, { "name", "Ayame" } }, { { "pid", std::to_string(id) }, { "name", "me" } },
            { { "pid", "23" }, { "name", "Chika" } }, { { "pid", "24" }, { "name", "Daigo" } } });
    for (int no = 10; no <= 13; ++no) {
        replies.push_back(krentest::acceptedReply({ { "list", players } }, no));
    }
    replies.push_back(krentest::ownUserReply(id, 14));
    replies.push_back(
        krentest::acceptedReply({ { "pid", std::to_string(id) }, { "achievements", json::array() } }, 15));
    replies.push_back(krentest::ownUserReply(id, 16));
    return replies;
}

using Shows = std::function<bool(const Picture&)>;

Picture probe(Drive& drive, const std::string& name, milliseconds wait = seconds(20))
{
    const Picture p = drive.screen(
        name, [](const Picture&) { return true; }, wait, 0, true);
    std::cout << "drive: probe " << name << ": runs" << p.handRunsText() << std::endl;
    return p;
}

// Clicks the window point until the screen shows what `after` tells: a click that comes while the
// table still takes no input is dropped. The pointer then leaves the hand.
void clickUntil(Drive& drive, std::pair<int, int> at, const Shows& after, const std::string& what)
{
    bool done = false;
    for (int attempt = 0; attempt < 5 && !done; ++attempt) {
        drive.click(at.first, at.second);
        done = qvtest::waitFor([&] { return after(drive.grab()); }, seconds(8));
    }
    drive.requireRunning("after the click on " + what);
    if (!done) {
        const Picture last = drive.grab();
        last.savePng(program::outputFolder() / ("failed-" + what + ".png"));
        require(false, "the click on " + what + " did nothing; the hand's runs:" + last.handRunsText());
    }
}

std::pair<int, int> designPoint(const Picture& p, double x, double y) { return { p.pixelX(x), p.pixelY(y) }; }

Shows hand(int tiles, bool drawn, std::optional<double> calledFrom = {})
{
    return [=](const Picture& p) { return p.showsTheHandAndCalls(tiles, drawn, calledFrom); };
}

// Only the concealed tiles, whatever stands right of them.
Shows concealed(int tiles, bool drawn)
{
    return [=](const Picture& p) {
        const auto runs = p.handRuns();
        return !runs.empty() && std::abs(runs[0].first + 298) < 12
            && std::abs((runs[0].second - runs[0].first) / Picture::slotWidth - (tiles + (drawn ? 0.1 : 0.0))) < 0.3;
    };
}

// A pick that leaves one tile of the hand lit: the concealed tile `index`.
Shows single(int index)
{
    return [=](const Picture& p) {
        const auto runs = p.handRuns();
        const double left = -298 + index * Picture::slotWidth;
        return !runs.empty() && std::abs(runs[0].first - left) < 12
            && std::abs(runs[0].second - runs[0].first - Picture::slotWidth) < 12;
    };
}

Shows both(Shows a, Shows b)
{
    return [=](const Picture& p) { return a(p) && b(p); };
}

Shows callButtons = [](const Picture& p) { return p.showsTheCallButtons(); };
Shows oneButton = [](const Picture& p) { return p.showsTheButton(130); };
Shows noButton = [](const Picture& p) { return !p.showsTheButton(130); };
Shows banner = [](const Picture& p) { return p.showsTheBanner(); };
Shows either(Shows a, Shows b)
{
    return [=](const Picture& p) { return a(p) || b(p); };
}
Shows noCallButtons = [](const Picture& p) { return p.showsNoCallButtons(); };

void play(Drive& drive)
{
    const Picture home = drive.grab();
    drive.click(home.pixelX(-540), home.pixelY(10));
    const Picture area = drive.screen("area-panel", &Picture::showsTheAreaPanel, seconds(30), 0);
    drive.click(area.pixelX(480), area.pixelY(-240));

    // east 1
    Picture p = drive.screen("e1-pon-offer", both(callButtons, hand(13, false)), seconds(90), 0, true);
    clickUntil(drive, designPoint(p, 280, -180), noCallButtons, "pon");
    p = drive.screen("e1-after-pon", hand(11, false, 415), seconds(30), tableStep, true);
    std::cout << "runs" << p.handRunsText() << std::endl;
    clickUntil(drive, p.concealedTile(6, 11, false), hand(10, false, 415), "5s");
    p = drive.screen("e1-chi-offer", both(callButtons, hand(10, false, 415)), seconds(90), 0, true);
    clickUntil(drive, designPoint(p, 280, -180), noCallButtons, "chi");
    p = probe(drive, "e1-chi-pick", seconds(5));
    clickUntil(drive, p.concealedTile(0, 10, false), concealed(8, false), "3m");
    p = drive.screen("e1-after-chi", concealed(8, false), seconds(30), tableStep, true);
    std::cout << "runs" << p.handRunsText() << std::endl;
    clickUntil(drive, p.concealedTile(0, 8, false), either(concealed(7, false), oneButton), "6m");
    p = drive.screen("e1-tsumo-draw", concealed(8, true), seconds(60), tableStep, true);
    p = drive.screen("e1-tsumo-offer", [](const Picture& q) { return q.showsTheButton(130); }, seconds(30), tableStep, true);
    clickUntil(drive, designPoint(p, 200, -180), [](const Picture& q) { return q.showsTheBanner(); }, "tsumo");
    p = drive.screen("e1-result", [](const Picture& q) { return q.showsTheResultRows(4, 0) && q.showsTheYakuLines(1); }, seconds(20), 0, true);
    p = drive.screen("e1-confirm", &Picture::showsTheConfirmation, seconds(30), 0, true);
    drive.click(p.pixelX(0), p.pixelY(0));

    // east 2
    p = drive.screen("e2-riichi-offer", both(hand(14, true), [](const Picture& q) { return q.showsTheButton(130); }), seconds(60), tableStep, true);
    clickUntil(drive, designPoint(p, 200, -180), single(4), "riichi");
    p = drive.screen("e2-riichi-pick", single(4), seconds(10), tableStep, true);
    clickUntil(drive, p.concealedTile(4, 14, true), either(hand(13, false), callButtons), "9m");
    p = drive.screen("e2-ron-offer", both(callButtons, hand(13, false)), seconds(90), 0, true);
    clickUntil(drive, designPoint(p, 280, -180), [](const Picture& q) { return q.showsTheBanner(); }, "ron");
    p = drive.screen("e2-result", [](const Picture& q) { return q.showsTheResultRows(2, 0) && q.showsTheYakuLines(3); }, seconds(20), 0, true);
    p = drive.screen("e2-confirm", &Picture::showsTheConfirmation, seconds(30), 0, true);
    drive.click(p.pixelX(0), p.pixelY(0));

    // east 3
    p = drive.screen("e3-pon-offer", both(callButtons, hand(13, false)), seconds(90), 0, true);
    clickUntil(drive, designPoint(p, 120, -180), noCallButtons, "cancel");
    p = drive.screen("e3-draw", hand(14, true), seconds(60), 0, true);
    clickUntil(drive, p.concealedTile(10, 14, true), either(hand(13, false), banner), "3s");
    p = drive.screen("e3-result", [](const Picture& q) { return q.showsTheResultRows(2, 1) && q.showsTheYakuLines(1); }, seconds(20), 0, true);
    p = drive.screen("e3-confirm", &Picture::showsTheConfirmation, seconds(30), 0, true);
    drive.click(p.pixelX(0), p.pixelY(0));

    // east 4
    p = drive.screen("e4-first", hand(14, true), seconds(60), 0, true);
    clickUntil(drive, p.concealedTile(13, 14, true), either(hand(13, false), callButtons), "4z");
    p = drive.screen("e4-pon-offer", both(callButtons, hand(13, false)), seconds(90), 0, true);
    clickUntil(drive, designPoint(p, 280, -180), noCallButtons, "pon");
    p = drive.screen("e4-after-pon", hand(11, false, 415), seconds(30), tableStep, true);
    clickUntil(drive, p.concealedTile(6, 11, false), either(hand(10, false, 415), oneButton), "9p");
    p = drive.screen("e4-ankan-offer", [](const Picture& q) { return q.showsTheButton(130); }, seconds(30), tableStep, true);
    clickUntil(drive, designPoint(p, 200, -180), noButton, "ankan");
    p = drive.screen("e4-after-ankan", concealed(8, true), seconds(30), tableStep, true);
    std::cout << "runs" << p.handRunsText() << std::endl;
    clickUntil(drive, p.concealedTile(6, 8, true), either(concealed(7, false), oneButton), "3z");
    p = drive.screen("e4-kakan-offer", [](const Picture& q) { return q.showsTheButton(130); }, seconds(30), tableStep, true);
    clickUntil(drive, designPoint(p, 200, -180), noButton, "kakan");
    p = drive.screen("e4-after-kakan", concealed(8, true), seconds(30), tableStep, true);
    std::cout << "runs" << p.handRunsText() << std::endl;
    clickUntil(drive, p.concealedTile(7, 8, true), either(concealed(7, false), callButtons), "9m");
    p = drive.screen("e4-tenpai-offer", &Picture::showsTheCallButtons, seconds(90), 0, true);
    clickUntil(drive, designPoint(p, 120, -180), noCallButtons, "tenpai");
    p = probe(drive, "e4-result", seconds(20));
    p = drive.screen("e4-confirm", &Picture::showsTheConfirmation, seconds(30), 0, true);
    drive.click(p.pixelX(0), p.pixelY(0));

    p = probe(drive, "standings", seconds(30));
    const Picture standings = drive.screen(
        "standings-confirmation", &Picture::showsTheStandingsConfirmation, seconds(60), 0, true);
    drive.click(standings.pixelX(-140), standings.pixelY(-40));
    drive.screen("home-again", &Picture::showsTheHomeAgain, seconds(60));
}

} // namespace

Run wholeGame(std::uint32_t ownId)
{
    return { readScript("whole_game.peer"), webReplies(ownId), play };
}

} // namespace e2e
