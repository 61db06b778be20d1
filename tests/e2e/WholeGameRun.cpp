// A whole game of the east round (whole_game.peer): from the home screen into area 0's table and
// through four hands with every kind of turn, each answer a click as a player gives it. East 1:
// pon through its button, a discard by a click on its tile, chi through its button with the pick of
// two sets answered by a click on a tile of one, a discard, and a win on the own draw through the
// tsumo button. East 2: riichi through its button and a click on the one tile it leaves to pick,
// the next draw discarded by itself in riichi, and a win on another seat's discard through the
// ron button, with the ura-dora among the hand's values. East 3: a pon let go by the cancel button,
// a discard, and another seat's win on it. East 4, the last hand: the dealer's first discard, pon,
// a closed quad and an added one through the kan button, each with its replacement draw, and the
// exhaustive draw answered tenpai. Each result is confirmed by a click on its panel; then the
// final standings with the own player on top, confirmed, and the home screen again.
//
// Every screen is read where the layout places its elements: the concealed hand by its tiles over
// the right number of slots from the hand's start (the drawn tile a tenth of a tile apart), the
// called groups right of it from where the table puts them, the call buttons in their row, a pick's
// tiles lit among the dimmed rest, the result's banner and rows with the own row lit brighter, the
// hand values of a win, the draw's rows and the standings with the own row in its colour.

#include "Drive.h"
#include "Runs.h"

namespace e2e {

namespace {

using Shows = std::function<bool(const Picture&)>;

// Where the table puts the called groups, right of the concealed tiles: a pon alone; a chi added to
// its left; a quad (closed or added) beside the pon.
constexpr double ponAlone = 415;
constexpr double chiAndPon = 269;
constexpr double quadAndPon = 315;

// The hand: `tiles` concealed tiles (the last drawn apart when `drawn`) and, with `calledFrom`,
// the called groups from there on; without it nothing right of the concealed tiles.
Shows hand(int tiles, bool drawn, std::optional<double> calledFrom = {})
{
    return [=](const Picture& p) { return p.showsTheHandAndCalls(tiles, drawn, calledFrom); };
}

// A pick that leaves only the tiles `first` to `last` of the concealed hand lit, the others dimmed
// (with the called groups from `calledFrom` on, when given).
Shows pick(int first, int last, std::optional<double> calledFrom = {})
{
    return [=](const Picture& p) {
        const auto runs = p.handRuns();
        const double left = -298 + first * Picture::slotWidth;
        const double width = (last - first + 1) * Picture::slotWidth;
        return runs.size() == (calledFrom ? 2u : 1u) && std::abs(runs[0].first - left) < 12
            && std::abs(runs[0].second - runs[0].first - width) < 12
            && (!calledFrom || std::abs(runs[1].first - *calledFrom) < 15);
    };
}

Shows both(Shows a, Shows b)
{
    return [=](const Picture& p) { return a(p) && b(p); };
}
Shows either(Shows a, Shows b)
{
    return [=](const Picture& p) { return a(p) || b(p); };
}

// The prompts' buttons: two in a row (cancel or tenpai first), or one alone (tsumo, riichi, kan)
// between the places of those two.
constexpr double aloneLeft = 130;
bool blueIn(const Picture& p, double x0, double x1)
{
    return p.share(x0, -200, x1, -160, Picture::buttonBlue) > 0.05;
}
const Shows twoButtons = [](const Picture& p) { return p.showsTheCallButtons(); };
const Shows noButtons
    = [](const Picture& p) { return p.showsNoCallButtons() && !p.showsTheButton(aloneLeft); };
// The button alone, with no second one beside it: the row's cloth left and right of it.
const Shows oneButton = [](const Picture& p) {
    return p.showsTheButton(aloneLeft) && !blueIn(p, 50, 120) && !blueIn(p, 280, 350);
};
const Shows noneAlone = [](const Picture& p) { return !p.showsTheButton(aloneLeft); };
const Shows banner = [](const Picture& p) { return p.showsTheBanner(); };

std::pair<int, int> at(const Picture& p, double x, double y)
{
    return { p.pixelX(x), p.pixelY(y) };
}
std::pair<int, int> secondButton(const Picture& p)
{
    return at(p, 280, -180);
}
std::pair<int, int> firstButton(const Picture& p)
{
    return at(p, 120, -180);
}
std::pair<int, int> buttonAlone(const Picture& p)
{
    return at(p, aloneLeft + 70, -180);
}

// Clicks the window point until the screen shows what `after` tells: a click that comes while the
// table still takes no input is dropped. `after` must not hold before the click is taken: a click
// more would answer the next prompt (or switch the riichi button off again).
void clickUntil(Drive& drive, std::pair<int, int> point, const Shows& after, const std::string& what)
{
    bool done = false;
    for (int attempt = 0; attempt < 5 && !done; ++attempt) {
        drive.click(point.first, point.second);
        done = qvtest::waitFor([&] { return after(drive.grab()); }, seconds(8));
    }
    drive.requireRunning("after the click on " + what);
    if (!done) {
        const Picture last = drive.grab();
        last.savePng(program::outputFolder() / ("drive-failed-" + what + ".png"));
        require(false, "the click on " + what + " did nothing; the hand's runs:" + last.handRunsText());
    }
}

// A discard by a click on the concealed tile `index` of `tiles`: taken once the hand holds one tile
// fewer with no drawn one, or once `next` (what the table shows after it) stands.
void discard(Drive& drive, const Picture& shown, int index, int tiles, bool drawn,
    std::optional<double> calledFrom, const Shows& next, const std::string& what)
{
    clickUntil(drive, shown.concealedTile(index, tiles, drawn),
        either(hand(tiles - 1, false, calledFrom), next), what);
}

// A hand's result: its rows stand still, then the confirmation panel over them takes the click
// before its countdown answers; on a machine so busy that it ran out first, the answer is the same
// and the click is left out, with a note. On a busy machine the result already fades in over the
// screen before, which then differs from it only as a step at the table does.
void confirm(Drive& drive, const std::string& name, const Shows& result)
{
    drive.screen(name + "-result", result, seconds(60), tableStep);
    const Picture shown = drive.screen(
        name + "-confirmation", [&](const Picture& p) { return result(p) && p.showsTheConfirmation(); },
        seconds(10), 0, true);
    bool clicked = false;
    bool gone = false;
    for (int attempt = 0; attempt < 5 && !gone; ++attempt) {
        const Picture now = drive.grab();
        if (!(result(now) && now.showsTheConfirmation())) {
            break;
        }
        drive.click(shown.pixelX(0), shown.pixelY(0));
        clicked = true;
        // Gone once the next screen follows, though the standings' own confirmation may already
        // stand in its place.
        gone = qvtest::waitFor(
            [&] {
                const Picture after = drive.grab();
                return !(result(after) && after.showsTheConfirmation());
            },
            seconds(8));
    }
    drive.requireRunning("after the click on the " + name + " confirmation");
    if (!clicked) {
        std::cout << "drive: note: the " << name << " confirmation ran out before the click" << std::endl;
        return;
    }
    require(gone, "the click on the " + name + " confirmation did nothing");
}

void play(Drive& drive)
{
    const Picture home = drive.grab();
    drive.click(home.pixelX(-540), home.pixelY(10));
    // The first area is the one selected from the start: its panel stays as it was.
    const Picture area = drive.screen("area-panel", &Picture::showsTheAreaPanel, seconds(30), 0);
    drive.click(area.pixelX(480), area.pixelY(-240));

    // --- east 1: C0 deals and lets the east wind go; the pon of it through its button.
    Picture p = drive.screen("east-1-pon-offer",
        both(twoButtons, both(hand(13, false), [](const Picture& q) { return q.showsTheRoundLabel(); })));
    clickUntil(drive, secondButton(p), noButtons, "pon");
    // 11 concealed tiles and the pon right of them; 5s (the first of two) goes.
    p = drive.screen("east-1-pon", hand(11, false, ponAlone), seconds(30), tableStep, true);
    discard(drive, p, 6, 11, false, ponAlone, twoButtons, "5s");
    // A0's 4m: chi through its button; its two sets (3m5m, 5m6m) leave 3m, 5m and 6m lit.
    p = drive.screen(
        "east-1-chi-offer", both(twoButtons, hand(10, false, ponAlone)), seconds(60), tableStep, true);
    clickUntil(drive, secondButton(p), pick(0, 2, ponAlone), "chi");
    p = drive.screen("east-1-chi-pick", pick(0, 2, ponAlone), seconds(10), tableStep, true);
    // The click on 3m picks 3m5m: the chi stands left of the pon, 6m goes.
    clickUntil(drive, p.concealedTile(0, 10, false), hand(8, false, chiAndPon), "3m");
    p = drive.screen("east-1-chi", hand(8, false, chiAndPon), seconds(10), tableStep, true);
    discard(drive, p, 0, 8, false, chiAndPon, oneButton, "6m");
    // The draw of 5s wins: the tsumo button alone.
    p = drive.screen(
        "east-1-tsumo-offer", both(oneButton, hand(8, true, chiAndPon)), seconds(60), tableStep, true);
    clickUntil(drive, buttonAlone(p), banner, "tsumo");
    // The own row first (+1100), the three that paid below; one hand value.
    confirm(drive, "east-1-tsumo",
        [](const Picture& q) { return q.showsTheResultRows(4, 0) && q.showsTheYakuLines(1); });

    // --- east 2: D0 deals; the draw of 5m offers riichi with 9m: the riichi button alone.
    p = drive.screen("east-2-riichi-offer",
        both(oneButton, both(hand(14, true), [](const Picture& q) { return q.showsTheRoundLabel(); })),
        seconds(60), tableStep, true);
    // The riichi switch leaves only 9m lit to pick; its click discards it with riichi.
    clickUntil(drive, buttonAlone(p), pick(4, 4), "riichi");
    p = drive.screen("east-2-riichi-pick", pick(4, 4), seconds(10), tableStep, true);
    discard(drive, p, 4, 14, true, std::nullopt, twoButtons, "9m");
    // The next draw goes by itself in riichi; C0's 9s: ron through its button.
    p = drive.screen("east-2-ron-offer", both(twoButtons, hand(13, false)), seconds(60), tableStep, true);
    clickUntil(drive, secondButton(p), banner, "ron");
    // The own row (+8700) and C0's; three hand values: riichi, pinfu and the two ura-dora. The
    // ura-dora indicator 4m makes the pair of 5m (the winning hand's tiles 3 and 4) dora: drawn
    // tinted, the 1m2m3m before them not.
    confirm(drive, "east-2-ron", [](const Picture& q) {
        return q.showsTheResultRows(2, 0) && q.showsTheYakuLines(3) && q.doraTintIn(-190, -105) > 0.4
            && q.doraTintIn(-330, -200) < 0.15;
    });

    // --- east 3: A0 deals; its 7p is offered for a pon and let go by the cancel button.
    p = drive.screen("east-3-pon-offer", both(twoButtons, hand(13, false)), seconds(60), tableStep, true);
    clickUntil(drive, firstButton(p), noButtons, "cancel");
    // The draw of 8s; 3s (the hand's tile 10) goes and D0 wins on it.
    p = drive.screen("east-3-draw", hand(14, true), seconds(60), tableStep, true);
    discard(drive, p, 10, 14, true, std::nullopt, banner, "3s");
    // The winner's row first, the own one (-2600) below it.
    confirm(drive, "east-3-loss",
        [](const Picture& q) { return q.showsTheResultRows(2, 1) && q.showsTheYakuLines(1); });

    // --- east 4, the last hand: the own deal; the first draw, the north wind, goes.
    p = drive.screen("east-4-first-draw", both(hand(14, true), noButtons), seconds(60), tableStep, true);
    discard(drive, p, 13, 14, true, std::nullopt, twoButtons, "4z");
    // C0's east wind: pon; 9p (the hand's tile 6) goes.
    p = drive.screen("east-4-pon-offer", both(twoButtons, hand(13, false)), seconds(60), tableStep, true);
    clickUntil(drive, secondButton(p), noButtons, "pon");
    p = drive.screen("east-4-pon", hand(11, false, ponAlone), seconds(30), tableStep, true);
    discard(drive, p, 6, 11, false, ponAlone, oneButton, "9p");
    // The fourth 5p: the kan button alone makes the closed quad; the replacement draw (8s) stands
    // apart and the quad left of the pon.
    p = drive.screen(
        "east-4-closed-quad-offer", both(oneButton, hand(11, true, ponAlone)), seconds(60), tableStep, true);
    clickUntil(drive, buttonAlone(p), hand(8, true, quadAndPon), "kan");
    p = drive.screen(
        "east-4-closed-quad", both(noneAlone, hand(8, true, quadAndPon)), seconds(10), tableStep, true);
    discard(drive, p, 6, 8, true, quadAndPon, oneButton, "3z");
    // The fourth east wind: the kan button adds it to the pon; the replacement draw (9m) takes the
    // drawn tile's place, the 1z there leaves it.
    const Picture offer = drive.screen(
        "east-4-added-quad-offer", both(oneButton, hand(8, true, quadAndPon)), seconds(60), tableStep, true);
    const double drawnX = -298 + 7.6 * Picture::slotWidth;
    const Shows replaced = [&offer, drawnX](const Picture& q) {
        return q.differenceIn(offer, drawnX - 15, -325, drawnX + 15, -290) > 0.1;
    };
    clickUntil(drive, buttonAlone(offer), noneAlone, "kan");
    p = drive.screen(
        "east-4-added-quad", both(hand(8, true, quadAndPon), replaced), seconds(30), tableStep, true);
    // 9m goes; the wall runs out: tenpai through its button, the first of two.
    discard(drive, p, 7, 8, true, quadAndPon, twoButtons, "9m");
    p = drive.screen(
        "east-4-tenpai-prompt", both(twoButtons, hand(7, false, quadAndPon)), seconds(60), tableStep, true);
    clickUntil(drive, firstButton(p), noButtons, "tenpai");
    // The draw's four rows, the own one (+3000) first.
    confirm(drive, "east-4-draw", [](const Picture& q) { return q.showsTheDrawResult(0); });

    // --- the final standings, the own player first; their confirmation takes the player home.
    drive.screen(
        "final-standings", [](const Picture& q) { return q.showsTheStandingsAt(1); }, seconds(60));
    const Picture standings = drive.screen(
        "standings-confirmation",
        [](const Picture& q) { return q.showsTheStandingsAt(1) && q.showsTheStandingsConfirmation(); },
        seconds(60), 0, true);
    drive.click(standings.pixelX(-140), standings.pixelY(-40));
    drive.screen("home-again", &Picture::showsTheHomeAgain, seconds(60));
}

} // namespace

Run wholeGame(std::uint32_t ownId)
{
    // The web service answers as in the one-hand game: the table reads each seat's player once for
    // the game, whatever the number of hands.
    return { readScript("whole_game.peer"), oneHandWebReplies(ownId), play };
}

} // namespace e2e
