// The game program itself, started as a child process on the test's X display with its own settings
// folders and the build's content pack: its first scene is the logo, whose movie the window shows
// (the logo's text lit in the middle of the frame, the rest dark), and once the three-second movie
// has ended the logo gives way to the title scene: the logo's text leaves the window, which then shows
// the title level's backdrop (or nothing, in a build without a title scene). Pictures
// are read from the window with Xlib and saved as PNG files in the test's output folder
// (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder).

#include "PrivateDisplay.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace krentest::program;

// One picture of the window's inside, rows from the top.
struct Picture : Pixels {
    // The share of lit pixels in the rectangle of the given fractions of the picture.
    double litShare(double x0, double y0, double x1, double y1) const
    {
        std::size_t lit = 0;
        std::size_t all = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y) {
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                lit += p[0] + p[1] + p[2] > 150 ? 1 : 0;
                ++all;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(lit) / static_cast<double>(all);
    }
    // The title level's backdrop colour (#141c2c) fills the top band.
    bool showsTheTitleBackdrop() const
    {
        std::size_t backdrop = 0;
        std::size_t all = 0;
        for (int y = 0; y < height / 5; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                backdrop
                    += std::abs(p[0] - 0x14) + std::abs(p[1] - 0x1c) + std::abs(p[2] - 0x2c) < 12 ? 1 : 0;
                ++all;
            }
        }
        return all > 0 && backdrop * 10 > all * 9;
    }
    int brightest() const
    {
        int most = 0;
        for (const std::uint8_t value : rgb) {
            most = std::max(most, static_cast<int>(value));
        }
        return most;
    }
    // The logo: its text lit across the middle band, the top and bottom bands dark.
    bool showsTheLogo() const
    {
        return litShare(0.2, 0.35, 0.8, 0.65) > 0.03 && litShare(0.0, 0.0, 1.0, 0.2) < 0.001
            && litShare(0.0, 0.8, 1.0, 1.0) < 0.001;
    }
};

} // namespace

TEST(ProgramLogo, StartsOnTheLogoMovieAndLeavesItWhenTheMovieEnds)
{
    // A screen of its own: the test reads the window back and clicks into it.
    qvtest::PrivateDisplay xServer;
    ASSERT_FALSE(xServer.name().empty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open " << xServer.name();
    qvtest::TempDir home;
    const std::string errors = home.str() + "/stderr.txt";
    Child child;
    Launch launch;
    launch.standardOutput = errors;
    launch.standardError = errors;
    start(child, home, rootArguments(), launch);

    const Window frame = waitForFrame(display, child);
    ASSERT_NE(frame, 0U) << "the program ended without a window";
    // The menu bar takes the top of the frame; the pictures are the canvas's.
    const Window canvas = waitForCanvas(display, frame);
    ASSERT_NE(canvas, frame) << "the frame has no canvas";

    // The logo scene opens the logo movie and plays it to its end: the movie library names the clip
    // as it opens it and again as it lets it go. Whether a frame of it reaches the window depends on
    // how fast a loaded machine draws (the clip runs on the wall clock); the scene's own test checks
    // the drawn movie, this one that the program a user starts goes through it.
    const std::string clip = "movie/vosklogo.ogv";
    Picture logo;
    bool logoSeen = false;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            logo = grab<Picture>(display, canvas);
            logoSeen = logoSeen || (!logo.rgb.empty() && logo.showsTheLogo());
            return readFile(errors).find(
                       "Destroying video clip: " + std::string(QV_BINARY_DIR) + "/resource/" + clip)
                != std::string::npos
                || child.poll();
        },
        std::chrono::seconds(60)))
        << "the logo movie was not played; the program said: " << readFile(errors);
    EXPECT_NE(readFile(errors).find(clip + ": file duration is"), std::string::npos) << "the clip was opened";
    if (logoSeen) {
        EXPECT_TRUE(logo.savePng(outputFolder() / "program-logo.png"));
    }
    EXPECT_FALSE(child.poll()) << "the program still runs";

    // The movie ends and the title takes the window: its backdrop shows where the logo was black.
    Picture after;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            after = grab<Picture>(display, canvas);
            return (!after.rgb.empty() && after.showsTheTitleBackdrop()) || child.poll();
        },
        std::chrono::seconds(60)))
        << "no title after the logo; the window's brightest value is " << after.brightest();
    EXPECT_TRUE(after.savePng(outputFolder() / "program-after-logo.png"));
    EXPECT_FALSE(child.poll()) << "the program still runs after the logo";

    ::kill(child.pid, SIGTERM);
    EXPECT_TRUE(qvtest::waitFor([&] { return child.poll(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << "status " << child.status;
    XCloseDisplay(display);
}
