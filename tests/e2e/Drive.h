#pragma once

// The drive's means: the program a player runs, started as a child on an X display of the drive's
// own with a fresh home folder, clicked through XTest and read back from its window. A run (see
// Runs.h) plays its script through these; the first failure ends it with "drive: <what failed>".

#include <string>

// The program to start: the build's unless --program names another (ProgramRun.h starts this).
namespace e2e {
std::string& programPath();
}
#define KREN_PROGRAM ::e2e::programPath()

#include "../kren/gl/DesignPicture.h"
#include "../kren/gl/ProgramRun.h"
#include "PrivateDisplay.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono;
namespace program = krentest::program;

// The first failure ends the drive.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void require(bool held, const std::string& what)
{
    if (!held) {
        throw Failure(what);
    }
}

// --- the screens, read in the 1280 x 720 design frame

using program::Colour;

struct Picture : program::HomePicture {
    bool showsAnything() const { return !empty() && drawn(); }
    // The share of the design rectangle's pixels that `test` takes.
    template<typename Test> double shareWhere(double x0, double y0, double x1, double y1, Test test) const
    {
        std::size_t matched = 0;
        std::size_t all = 0;
        for (int y = std::max(0, pixelY(y1)); y < std::min(height, pixelY(y0)); ++y) {
            for (int x = std::max(0, pixelX(x0)); x < std::min(width, pixelX(x1)); ++x) {
                matched += test(at(x, y)) ? 1 : 0;
                ++all;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(matched) / static_cast<double>(all);
    }
    // The home screen after a game: its panels may still pulse and a guide's comment on the game
    // stands above, so the checks take the elements by their hue: the profile panel's blue in the
    // upper left, the first area's button with its name lit, the selected area's name on its panel,
    // the red start button in the lower right.
    bool showsTheHomeAgain() const
    {
        const auto blue = [](const std::uint8_t* p) { return p[2] > p[0] + 40 && p[2] > 90; };
        const auto red
            = [](const std::uint8_t* p) { return p[0] > 100 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; };
        return shareWhere(-610, 250, -350, 330, blue) > 0.7 && share(-600, -10, -480, 30) > 0.1
            && share(340, 82, 620, 102) > 0.01 && shareWhere(400, -275, 600, -200, red) > 0.7;
    }

    // --- the table (the first table layout, the local seat's hand along the bottom)

    // The hand's tile faces: grey, a little warm, between the green cloth above and below.
    static bool tileFace(const std::uint8_t* p)
    {
        return std::abs(p[0] - p[1]) < 6 && std::abs(p[1] - p[2]) < 9 && p[0] >= 40 && p[0] <= 120;
    }
    // The window columns the local hand's tiles cover: the first and the last with tile faces down
    // most of the hand's band.
    std::optional<std::pair<int, int>> handColumns() const
    {
        const int top = pixelY(-285);
        const int bottom = pixelY(-330);
        std::optional<std::pair<int, int>> span;
        for (int x = std::max(0, pixelX(-560)); x < std::min(width, pixelX(560)); ++x) {
            int faces = 0;
            for (int y = top; y < bottom; ++y) {
                faces += tileFace(at(x, y)) ? 1 : 0;
            }
            if (faces * 10 > (bottom - top) * 4) {
                span = span ? std::make_pair(span->first, x) : std::make_pair(x, x);
            }
        }
        return span;
    }
    // The hand's width in tile slots: a tile is one slot wide (the hand's slots stand a tile's width
    // apart) and a drawn tile stands a tenth of a tile apart, so 13 tiles span 13 slots and 13 with
    // the drawn one 14.1. The slot as this camera shows it is 45.7 design units wide.
    static constexpr double slotWidth = 45.7;
    double handSlots() const
    {
        const auto span = handColumns();
        return span ? (span->second - span->first + 1) / scale() / slotWidth : 0.0;
    }
    // The local hand holds `tiles` tiles (14: 13 and the drawn one) where the layout places them:
    // from design x -298 to the right.
    bool showsTheHand(int tiles) const
    {
        const auto span = handColumns();
        const double slots = tiles == 14 ? 14.1 : tiles;
        return span && std::abs(handSlots() - slots) < 0.3
            && std::abs((span->first - pixelX(-298)) / scale()) < 12;
    }
    // The middle of the hand's tile `index` from the left (13, with 14 tiles: the drawn one).
    std::pair<int, int> handTile(int index, int tiles) const
    {
        const auto span = handColumns().value_or(std::make_pair(0, 0));
        const double slot = (span.second - span.first + 1) / (tiles == 14 ? 14.1 : tiles);
        const double x = index == 13 ? span.second + 1 - slot / 2 : span.first + (index + 0.5) * slot;
        return { static_cast<int>(x), pixelY(-310) };
    }
    // The round label in the upper left corner: its blue box with the round's name lit in it.
    bool showsTheRoundLabel() const
    {
        return share(-620, 310, -420, 350, Colour { 0x48, 0x58, 0x78 }) > 0.4
            && share(-560, 316, -480, 344) > 0.1;
    }
    bool showsTheTable(int tiles) const { return showsTheRoundLabel() && showsTheHand(tiles); }
    // The call prompt's row of two buttons above the hand, right of the middle: cancel first, then
    // the call; each a blue box with its name lit.
    static constexpr Colour buttonBlue { 0x38, 0x43, 0x70 };
    bool showsTheButton(double left) const
    {
        return share(left + 8, -200, left + 132, -160, buttonBlue) > 0.5
            && share(left + 8, -200, left + 132, -160) > 0.05;
    }
    bool showsTheCallButtons() const { return showsTheButton(50) && showsTheButton(210); }
    // --- the results, over the table

    // The result's orange banner across the top middle, its title lit in it.
    bool showsTheBanner() const
    {
        return share(-196, 278, 196, 322, Colour { 0x98, 0x6c, 0x1a }) > 0.3
            && share(-100, 280, 100, 320) > 0.05;
    }
    // A result row: its box of `colour` with its texts lit.
    bool showsARow(double x0, double y0, double x1, double y1, Colour colour) const
    {
        return share(x0, y0, x1, y1, colour, 20) > 0.5 && share(x0, y0, x1, y1) > 0.02;
    }
    // The win's result: the banner, the two rows of the points that changed hands (the winner's
    // first, then the own row, lit brighter), and the panel that confirms it in the middle.
    bool showsTheWinResult() const
    {
        return showsTheBanner() && showsARow(-26, 136, 446, 184, Colour { 0x20, 0x2c, 0x42 })
            && showsARow(-26, 71, 446, 119, Colour { 0x2b, 0x42, 0x65 });
    }
    // The confirmation panel in the middle of the result, its line of text lit.
    bool showsTheConfirmation() const
    {
        return share(-236, -76, 236, 76, Colour { 0x1a, 0x28, 0x40 }, 40) > 0.4
            && share(-200, -15, 200, 15) > 0.03;
    }
    bool showsTheWinConfirmation() const { return showsTheWinResult() && showsTheConfirmation(); }
    // Gone once the standings follow, though their own confirmation may already stand in its place.
    bool showsNoWinConfirmation() const { return !showsTheWinConfirmation(); }
    // The standings' confirmation: the same panel, over the last rows, its line of text lit.
    bool showsTheStandingsConfirmation() const
    {
        return share(-236, -66, 236, -16, Colour { 0x1a, 0x28, 0x40 }, 30) > 0.6
            && share(-200, -15, 200, 15) > 0.03;
    }
    // The final standings: the banner and four rows in rank order, the own player's last (4th) lit
    // in its own colour. The confirmation panel may already lie over the last two rows: of those only
    // the rank, left of it, is read.
    bool showsTheStandings() const
    {
        constexpr Colour other { 0x32, 0x2b, 0x40 };
        return showsTheBanner() && showsARow(-276, 196, 196, 244, other)
            && showsARow(-276, 128, 196, 176, other) && showsARow(-276, 60, -246, 108, other)
            && showsARow(-276, -8, -246, 40, Colour { 0x55, 0x42, 0x1d });
    }
    bool showsNoCallButtons() const
    {
        return share(58, -200, 182, -160, buttonBlue) < 0.05
            && share(218, -200, 342, -160, buttonBlue) < 0.05;
    }

    // --- the dialogs over the title

    // The blue yes button in the dialog's lower half: the single button stands in the middle.
    std::optional<std::pair<int, int>> yesButton() const
    {
        return centreOf(Colour { 0x3a, 0x7a, 0xd0 }, -272, -133, 272, 0);
    }
    // An error dialog (one button) over the dimmed title: the frame's edges and its dark middle as
    // the two-button dialog has them, the title lit in its upper left, the message's two lines lit
    // above the button, and the OK button alone, in the middle 93 below the dialog's centre.
    bool showsTheErrorDialog() const
    {
        const auto button = yesButton();
        return share(-640, 300, 300, 360, Colour { 0x0a, 0x0e, 0x16 }, 16) > 0.9
            && share(-272, -20, -268, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5
            && share(268, -20, 272, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5 && button
            && std::abs(button->first - pixelX(0)) < 8 * scale()
            && std::abs(button->second - pixelY(-93)) < 8 * scale() && !noButton()
            && share(-262, 66, -180, 90) > 0.03 && share(-240, 14, 240, 64) > 0.02;
    }
    // How far the dialog's message line `line` (0: the first) reaches right of the message's left
    // edge, in design units: the last column with lit text in the line's band; 0 for an empty line.
    double messageLineWidth(int line) const
    {
        const double top = 30 - 17 * line;
        const auto lit = [](const std::uint8_t* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
        for (double x = 250; x > -236; x -= 1 / scale()) {
            if (shareWhere(x, top - 16, x + 1 / scale(), top, lit) > 0) {
                return x + 236;
            }
        }
        return 0;
    }
    // Nothing of a dialog stays over the title: its top band is the title's own, not dimmed.
    bool showsNoDialog() const
    {
        return share(-640, 300, 300, 360, Colour { 0x14, 0x1c, 0x2c }) > 0.9 && !yesButton() && !noButton();
    }

    // --- the whole game: hands with called groups, results of several rows

    // A tile face under the pointer is drawn redder: (1, 0.6, 0.6) of its grey.
    static bool hoveredFace(const std::uint8_t* p)
    {
        return p[0] >= 40 && p[0] <= 120 && std::abs(p[1] - p[2]) < 9 && p[1] * 10 > p[0] * 5
            && p[1] * 10 < p[0] * 7;
    }
    // The runs of tile-face columns along the hand's band, left to right, in design x: the
    // concealed tiles (the drawn one a tenth of a tile apart joins them), then the called groups
    // further right. Columns up to a quarter tile apart (a tile's dark ink, the turn mark over the
    // hand's middle) belong to one run.
    std::vector<std::pair<double, double>> handRuns() const
    {
        const int top = pixelY(-285);
        const int bottom = pixelY(-330);
        std::vector<std::pair<double, double>> runs;
        int first = -1;
        int last = -1;
        // A run narrower than a quarter tile is a tile's edge or the turn mark's, no tile.
        const auto close = [&] {
            if (first >= 0 && (last + 1 - first) / scale() >= 12) {
                runs.emplace_back((first - width / 2.0) / scale(), (last + 1 - width / 2.0) / scale());
            }
        };
        for (int x = std::max(0, pixelX(-620)); x < std::min(width, pixelX(620)); ++x) {
            int faces = 0;
            for (int y = top; y < bottom; ++y) {
                faces += tileFace(at(x, y)) || hoveredFace(at(x, y)) ? 1 : 0;
            }
            if (faces * 10 > (bottom - top) * 4) {
                if (first < 0 || (x - last) / scale() > 12) {
                    close();
                    first = x;
                }
                last = x;
            }
        }
        close();
        return runs;
    }
    // The hand holds `tiles` concealed tiles from design x -298 (the last a tenth of a tile apart
    // when `drawn`), and the called groups stand right of them from design x `calledFrom` on to
    // the corner; without `calledFrom`, nothing stands right of the concealed tiles.
    bool showsTheHandAndCalls(int tiles, bool drawn, std::optional<double> calledFrom = {}) const
    {
        const auto runs = handRuns();
        if (runs.empty() || std::abs(runs[0].first + 298) > 12) {
            return false;
        }
        const double slots = (runs[0].second - runs[0].first) / slotWidth;
        if (std::abs(slots - (tiles + (drawn ? 0.1 : 0.0))) > 0.3) {
            return false;
        }
        if (!calledFrom) {
            return runs.size() == 1;
        }
        return runs.size() >= 2 && std::abs(runs[1].first - *calledFrom) < 15 && runs.back().second > 520;
    }
    // The middle of the concealed hand's tile `index` of `tiles` (the last one drawn apart when
    // `drawn`), in window pixels.
    std::pair<int, int> concealedTile(int index, int tiles, bool drawn) const
    {
        const double x
            = -298 + (index + 0.5) * slotWidth + (drawn && index == tiles - 1 ? 0.1 * slotWidth : 0.0);
        return { pixelX(x), pixelY(-310) };
    }
    // A hand's result of `rows` point rows (the own row, `own` from the top, lit brighter): the
    // banner, each row's box with its points lit, and no row below the last. Of the lower rows,
    // which the confirmation panel may cover, only the part right of it is read.
    bool showsTheResultRows(int rows, int own) const
    {
        if (!showsTheBanner()) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            const double top = 184 - 65 * i;
            const double left = i >= 2 ? 240 : -26;
            const Colour colour = i == own ? Colour { 0x2b, 0x42, 0x65 } : Colour { 0x20, 0x2c, 0x42 };
            if (i < rows ? !showsARow(left, top - 48, 446, top, colour)
                         : share(left, top - 48, 446, top, colour, 20) > 0.2) {
                return false;
            }
        }
        return true;
    }
    // The rows of a drawn hand's result or of the final standings, over the panel's middle, in
    // rank order: row `own` in `ownColour`, the others in `otherColour`. The confirmation panel may
    // lie over the last two: of those only the first column, left of it, is read.
    bool showsTheRowsFromTheTop(int own, Colour ownColour, Colour otherColour) const
    {
        if (!showsTheBanner()) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            const double top = 244 - 68 * i;
            const double right = i >= 2 ? -246 : 196;
            if (!showsARow(-276, top - 48, right, top, i == own ? ownColour : otherColour)) {
                return false;
            }
        }
        return true;
    }
    // An exhaustive draw's result: the banner and the four seats' rows, the own one (`own` from the
    // top) lit brighter.
    bool showsTheDrawResult(int own) const
    {
        return showsTheRowsFromTheTop(own, Colour { 0x33, 0x4d, 0x75 }, Colour { 0x24, 0x31, 0x4a });
    }
    // The final standings with the own player at rank `rank` (1 to 4), its row in its own colour.
    bool showsTheStandingsAt(int rank) const
    {
        return showsTheRowsFromTheTop(rank - 1, Colour { 0x55, 0x42, 0x1d }, Colour { 0x32, 0x2b, 0x40 });
    }
    // The win's list of `lines` hand values (name and value) left of the rows: each line's name lit,
    // and nothing below the last.
    bool showsTheYakuLines(int lines) const
    {
        for (int i = 0; i < 5; ++i) {
            const double middle = 161 - 36 * i;
            const bool lit = share(-460, middle - 12, -330, middle + 12) > 0.03;
            if (lit != (i < lines)) {
                return false;
            }
        }
        return true;
    }
    // The share of the winning hand's band (over the table, below the result's rows) between design
    // x `x0` and `x1` that is tinted as dora: the tile faces drawn (1, 0.7, 0.7) of their white.
    double doraTintIn(double x0, double x1) const
    {
        return shareWhere(x0, -215, x1, -155, [](const std::uint8_t* p) {
            return p[0] > 140 && p[1] * 10 < p[0] * 8 && p[1] * 10 > p[0] * 5 && std::abs(p[1] - p[2]) < 15;
        });
    }
    std::string handRunsText() const
    {
        std::string text;
        for (const auto& [from, to] : handRuns()) {
            text += " [" + std::to_string(static_cast<int>(from)) + ", "
                + std::to_string(static_cast<int>(to)) + "]";
        }
        return text;
    }
};

// Lines of the program's standard error that are no fault. Each names why it is expected.
inline const std::vector<std::string> defaultExpectedLines = {
    // The drive's X server comes without a sound card: the program plays on silently.
    "WARN | sound: no sound device",
};

// The program's line for a frame over its threshold after loading.
inline const std::string slowFrameLine = "WARN | frame took ";

// How much of the window a step at the table changes at least: a tile, a button row.
constexpr double tableStep = 0.002;

class Drive {
public:
    Drive(const std::string& root, const std::string& webBase, const std::string& authority,
        const std::string& gameHost, int gamePort, const std::string& serverKeyFile,
        const std::string& serverKeyPem)
    {
        require(!m_xServer.name().empty(), "Xvfb did not start");
        m_display = XOpenDisplay(nullptr);
        require(m_display != nullptr, "cannot open the display " + m_xServer.name());
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        require(XTestQueryExtension(m_display, &event, &error, &major, &minor), "the display has no XTest");
        const std::string keyFile
            = serverKeyFile.empty() ? m_home.write("server_pub.pem", serverKeyPem).string() : serverKeyFile;
        program::writeSettings(m_home,
            "WEB_BASE_URL=" + webBase + "\nWEB_CA_FILE=" + authority + "\nSERVER_PUBLIC_KEY_FILE=" + keyFile
                + "\n");
        m_errors = m_home.str() + "/stderr.txt";
        std::vector<std::string> arguments = { "-D", root, "-u", gameHost, "-p", std::to_string(gamePort) };
        program::Launch launch;
        launch.standardError = m_errors;
        program::start(m_child, m_home, arguments, launch);
        std::cout << "drive: started " << e2e::programPath() << " (pid " << m_child.pid << ") on "
                  << m_xServer.name() << std::endl;
        m_frame = program::waitForFrame(m_display, m_child, seconds(90));
        require(m_frame != 0, "the program ended without a window, or none came");
        m_canvas = program::waitForCanvas(m_display, m_frame);
        require(m_canvas != m_frame, "no canvas in the frame");
    }

    ~Drive()
    {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    std::function<std::string()> peerState;

    // What the program wrote to its standard error, and the servers' state.
    std::string said() const
    {
        return "the program said:\n" + program::readFile(m_errors) + (peerState ? peerState() : "");
    }

    // The way every run begins: logo, title, the account-service dialog answered no, the home
    // screen with its area panel.
    void toHome();
    void quit();

    // Slow frames are listed rather than failing the drive.
    bool reportSlowFrames = false;
    const std::vector<std::string>& slowFrames() const { return m_slowFrames; }

    Picture grab() { return program::grab<Picture>(m_display, m_canvas); }
    Picture grabWindow(Window window) { return program::grab<Picture>(m_display, window); }

    // The shown top-level windows of the display (the toolkit's menus among them).
    std::vector<Window> shownWindows()
    {
        return program::shownTopWindows(m_display, [&](Window window) { return window != m_frame; });
    }

    void click(int x, int y)
    {
        program::click(m_display, m_canvas, x, y);
        std::cout << "drive: click (" << x << ", " << y << ")" << std::endl;
    }

    // Fails on a warning or error line of the program's standard error that is not expected.
    void checkLog()
    {
        const std::string text = program::readFile(m_errors);
        std::size_t at = m_logChecked;
        while (true) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos) {
                break;
            }
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            const bool fault = line.find(" WARN | ") != std::string::npos
                || line.find(" Error(") != std::string::npos || line.find("ERROR") != std::string::npos
                || line.find("exception") != std::string::npos;
            const bool expected = std::any_of(expectedLines.begin(), expectedLines.end(),
                [&](const std::string& part) { return line.find(part) != std::string::npos; });
            if (reportSlowFrames && line.find(slowFrameLine) != std::string::npos) {
                m_slowFrames.push_back("before the " + m_step + ": " + line);
                continue;
            }
            require(!fault || expected, "the program logged: " + line);
        }
        m_logChecked = at;
    }

    void requireRunning(const std::string& what)
    {
        require(!m_child.poll(), "the program ended (status " + std::to_string(m_child.status) + ") " + what);
    }

    // Waits for the screen `shows` tells, saves it, and checks it against the screen before.
    Picture screen(const std::string& name, const std::function<bool(const Picture&)>& shows,
        milliseconds deadline = seconds(90), double least = 0.05, bool settled = false)
    {
        Picture picture;
        Picture before;
        const bool seen = qvtest::waitFor(
            [&] {
                before = std::move(picture);
                picture = grab();
                keepWhileWaiting(picture, name);
                // A settled screen is the same in two pictures in a row: its elements stopped moving.
                return (!picture.empty() && shows(picture)
                           && (!settled || (!before.empty() && picture.differenceFrom(before) < 0.001)))
                    || m_child.poll();
            },
            deadline);
        const std::string file = "drive-" + std::to_string(++m_screens) + "-" + name + ".png";
        picture.savePng(program::outputFolder() / file);
        std::cout << "drive: screen " << name << (seen ? "" : " NOT SEEN") << ", saved as " << file
                  << std::endl;
        m_step = name;
        checkLog();
        requireRunning("before the " + name);
        require(seen,
            "no " + name + " in the window (" + std::to_string(picture.width) + "x"
                + std::to_string(picture.height) + ", saved as " + file + ")");
        require(picture.drawn(), name + " is blank");
        // A screen that the previous picture already showed (the program ran ahead of the drive)
        // need not differ from it.
        if (least > 0 && !m_previous.empty() && !shows(m_previous)) {
            require(picture.differenceFrom(m_previous) > least, name + " looks like the screen before");
        }
        m_previous = picture;
        return picture;
    }

    // Clicks the hand's tile `index` (of 14) until the hand holds 13 tiles: a click that comes while
    // the table still takes no input is dropped, and one without an open prompt does nothing.
    void discard(const Picture& shown, int index, const std::string& name)
    {
        const auto [x, y] = shown.handTile(index, 14);
        bool gone = false;
        for (int attempt = 0; attempt < 5 && !gone; ++attempt) {
            click(x, y);
            gone = qvtest::waitFor([&] { return grab().showsTheHand(13) || m_child.poll(); }, seconds(8));
        }
        screen(
            name, [](const Picture& p) { return p.showsTheHand(13); }, seconds(5), tableStep);
    }

    // Taps the title's start area, in the design frame's middle, until the account-service offer
    // shows: a tap while the title still takes no input (a fresh title's opening) is dropped.
    void tapTheStartArea(const Picture& title)
    {
        require(pressUntil(title.pixelX(0), title.pixelY(0), &Picture::showsTheDialog,
                    &Picture::showsNoDialog, "the title's start area"),
            "the title showed the offer before its start area was tapped");
    }

    // Clicks the point until the screen shows what `after` tells: a click that comes while the table
    // still takes no input is dropped. A click goes only while the screen still shows what `still`
    // tells: answers true when the screen moved on by itself first (a countdown answered).
    bool pressUntil(
        int x, int y, bool (Picture::*after)() const, bool (Picture::*still)() const, const std::string& what)
    {
        bool done = false;
        bool clicked = false;
        for (int attempt = 0; attempt < 5 && !done; ++attempt) {
            const Picture now = grab();
            if (!(now.*still)()) {
                break;
            }
            click(x, y);
            clicked = true;
            done = qvtest::waitFor([&] { return (grab().*after)() || m_child.poll(); }, seconds(8));
        }
        requireRunning("after the click on " + what);
        if (!clicked) {
            std::cout << "drive: note: the screen moved on before the click on " << what << std::endl;
            return false;
        }
        require(done, "the click on " + what + " did nothing");
        return true;
    }

    // With QV_DRIVE_KEEP_WAITS set, the pictures of a wait are kept too, one a second: what the
    // window showed while the drive waited for a screen that did not come.
    void keepWhileWaiting(const Picture& picture, const std::string& name)
    {
        static const bool keep = std::getenv("QV_DRIVE_KEEP_WAITS") != nullptr;
        const auto now = steady_clock::now();
        if (keep && now - m_lastKept > seconds(1)) {
            m_lastKept = now;
            picture.savePng(
                program::outputFolder() / ("wait-" + name + "-" + std::to_string(++m_kept) + ".png"));
        }
    }
    // Lines of the program's standard error that are no fault; a run adds the ones its script
    // causes. Each names why it is expected.
    std::vector<std::string> expectedLines = defaultExpectedLines;

    // What the program wrote to its standard error so far.
    std::string log() const { return program::readFile(m_errors); }

    // Opens the window's first menu ("Quorvane") by a click on its title in the menu bar: the new
    // menu window, once drawn, its picture saved as `name`.
    Window openTheMenu(const std::string& name)
    {
        int canvasX = 0;
        int canvasY = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, m_canvas, m_frame, 0, 0, &canvasX, &canvasY, &child);
        require(canvasY > 8, "the frame shows no menu bar above the canvas");
        const auto before = shownWindows();
        program::click(m_display, m_frame, 30, canvasY / 2);
        Window menu = 0;
        qvtest::waitFor(
            [&] {
                for (const Window window : shownWindows()) {
                    if (std::find(before.begin(), before.end(), window) == before.end()) {
                        menu = window;
                    }
                }
                return menu != 0 || m_child.poll();
            },
            seconds(20));
        requireRunning("while its menu opened");
        require(menu != 0, "the click on the menu bar opened no menu");
        Picture shown;
        qvtest::waitFor(
            [&] {
                shown = grabWindow(menu);
                return shown.drawn();
            },
            seconds(10));
        shown.savePng(
            program::outputFolder() / ("drive-" + std::to_string(++m_screens) + "-" + name + ".png"));
        require(shown.drawn(), "the menu is blank");
        return menu;
    }

    // The menu's first item, "タイトルに戻る": a fresh title replaces the scene.
    void returnToTitle()
    {
        m_step = "return to the title";
        const Window menu = openTheMenu("menu-title");
        // The first item, just below the menu's top padding.
        XWindowAttributes opened;
        XGetWindowAttributes(m_display, menu, &opened);
        program::click(m_display, menu, opened.width / 2, 16);
        std::cout << "drive: the menu's first item clicked" << std::endl;
    }

    // Moves the pointer to the window point of the canvas, without a click.
    void movePointer(int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(
            m_display, m_canvas, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, CurrentTime);
        XFlush(m_display);
        std::cout << "drive: pointer to (" << x << ", " << y << ")" << std::endl;
    }

private:
    steady_clock::time_point m_lastKept;
    int m_kept = 0;

    qvtest::PrivateDisplay m_xServer;
    Display* m_display = nullptr;
    qvtest::TempDir m_home;
    std::string m_errors;
    program::Child m_child;
    Window m_frame = 0;
    Window m_canvas = 0;
    Picture m_previous;
    int m_screens = 0;
    std::size_t m_logChecked = 0;
    std::vector<std::string> m_slowFrames;
    std::string m_step = "quit";
};

} // namespace e2e
