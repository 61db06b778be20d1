// The game program itself, started as a child process on the test's X display with its own
// settings folders: it shows its frame with the game's title, closing the window ends it with exit
// code 0, and a second start while it runs ends at once without a window and without touching the
// settings file. As a desktop program: the quit signals end it through its quit path, a port outside
// 1-65535 is refused, the lock is taken before the toolkit starts (also when the settings folder
// cannot be written), it starts silently without a sound device, and its threads carry names.

#include "ProgramRun.h"

#include "kren/platform/wx/WindowSizeRule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace krentest::program;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            GTEST_SKIP() << "no display: run under xvfb-run";
        }
    }
    void TearDown() override
    {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    Display* display = nullptr;
};

} // namespace

TEST_F(ProgramTest, ShowsItsFrameAndEndsCleanlyWhenTheWindowCloses)
{
    qvtest::TempDir home;
    Child game;
    start(game, home, rootArguments());
    ASSERT_GT(game.pid, 0);
    std::vector<Window> windows;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            windows = windowsTitled(display, frameTitle, game.pid);
            return !windows.empty() || game.poll();
        },
        std::chrono::seconds(60)));
    ASSERT_FALSE(game.ended) << "the program ended before showing its window";
    ASSERT_EQ(windows.size(), 1u);
    // The frame loop runs: the settings' timed save, which only the frame tick drives, writes the
    // window size the frame stored when it was laid out.
    const auto settings = settingsFile(home);
    EXPECT_TRUE(
        qvtest::waitFor([&] { return readFile(settings).find("WINDOW_WIDTH=1280") != std::string::npos; },
            std::chrono::seconds(30)));

    askToClose(display, windows[0]);
    ASSERT_TRUE(qvtest::waitFor([&] { return game.poll(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(WIFEXITED(game.status)) << "ended by signal " << WTERMSIG(game.status);
    EXPECT_EQ(WEXITSTATUS(game.status), 0);
    // The settings are written at exit.
    EXPECT_FALSE(readFile(settings).empty());
}

TEST_F(ProgramTest, ASecondInstanceEndsAtOnceAndLeavesTheSettingsAlone)
{
    qvtest::TempDir home;
    Child first;
    start(first, home, rootArguments());
    ASSERT_TRUE(qvtest::waitFor(
        [&] { return !windowsTitled(display, frameTitle, first.pid).empty() || first.poll(); },
        std::chrono::seconds(60)));
    ASSERT_FALSE(first.ended);
    const auto settings = settingsFile(home);
    // The first instance stores its window size half a second after it set it; from then on it
    // writes nothing until a setting changes.
    ASSERT_TRUE(qvtest::waitFor([&] { return readFile(settings).find("WINDOW_WIDTH=") != std::string::npos; },
        std::chrono::seconds(30)));
    const std::string before = readFile(settings);
    std::error_code ignored;
    const auto writtenBefore = std::filesystem::last_write_time(settings, ignored);

    Child second;
    const auto started = std::chrono::steady_clock::now();
    start(second, home, rootArguments());
    ASSERT_TRUE(qvtest::waitFor([&] { return second.poll(); }, std::chrono::seconds(30)));
    const auto took = std::chrono::steady_clock::now() - started;
    std::printf("the second instance ended after %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    ASSERT_TRUE(WIFEXITED(second.status));
    EXPECT_EQ(windowsTitled(display, frameTitle, first.pid).size(), 1u);
    EXPECT_EQ(readFile(settings), before);
    EXPECT_EQ(std::filesystem::last_write_time(settings, ignored), writtenBefore);
    EXPECT_FALSE(first.poll());

    askToClose(display, windowsTitled(display, frameTitle, first.pid).at(0));
    ASSERT_TRUE(qvtest::waitFor([&] { return first.poll(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0);
}

namespace {

constexpr auto kStartDeadline = std::chrono::seconds(60);
constexpr auto kEndDeadline = std::chrono::seconds(30);

// The frame loop runs: the settings' timed save, which only the frame tick drives, has written the
// window size the frame stored when it was laid out.
bool waitForFirstSave(const qvtest::TempDir& home)
{
    return qvtest::waitFor(
        [&] { return readFile(settingsFile(home)).find("WINDOW_WIDTH=") != std::string::npos; },
        kStartDeadline);
}

bool waitForEnd(Child& game)
{
    return qvtest::waitFor([&] { return game.poll(); }, kEndDeadline);
}

std::vector<std::string> linesWith(const std::string& text, const std::string& needle)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(needle) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

class ProgramSignalTest : public ProgramTest, public ::testing::WithParamInterface<int> { };

} // namespace

// A logout sends SIGTERM; a window resized just before keeps its new size, because the signal ends
// the game through the same path as the menu's quit, which saves the settings.
TEST_P(ProgramSignalTest, EndsThroughTheQuitPathAndKeepsASizeSetJustBefore)
{
    qvtest::TempDir home;
    Child game;
    start(game, home, rootArguments());
    const Window window = waitForFrame(display, game);
    ASSERT_NE(window, 0U) << "the program ended before showing its window";
    ASSERT_TRUE(waitForFirstSave(home));
    ASSERT_NE(readFile(settingsFile(home)).find("WINDOW_WIDTH=1280\n"), std::string::npos);

    XWindowAttributes shown {};
    ASSERT_NE(XGetWindowAttributes(display, window, &shown), 0);
    const int menuBar = shown.height - 720; // the frame's client area starts at 1280 x 720
    const auto fitted = kren::platform::wx::designShapeClientSize(1000, 700);
    ASSERT_TRUE(fitted.has_value());
    ASSERT_NE(fitted->width, 1280);
    XResizeWindow(display, window, 1000, static_cast<unsigned>(700 + menuBar));
    XFlush(display);
    // The frame has fitted its client area to 16:9 and stored that size, to be saved 500 ms later;
    // the signal comes at once.
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            XWindowAttributes now {};
            return XGetWindowAttributes(display, window, &now) != 0 && now.width == fitted->width;
        },
        kEndDeadline));
    ASSERT_EQ(::kill(game.pid, GetParam()), 0);

    ASSERT_TRUE(waitForEnd(game));
    ASSERT_TRUE(WIFEXITED(game.status)) << "ended by signal " << WTERMSIG(game.status);
    EXPECT_EQ(WEXITSTATUS(game.status), 0);
    const std::string settings = readFile(settingsFile(home));
    EXPECT_NE(settings.find("WINDOW_WIDTH=" + std::to_string(fitted->width) + "\n"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("WINDOW_HEIGHT=" + std::to_string(fitted->height) + "\n"), std::string::npos)
        << settings;
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, ProgramSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const ::testing::TestParamInfo<int>& info) {
        return info.param == SIGTERM ? std::string("SIGTERM")
                                     : (info.param == SIGINT ? std::string("SIGINT") : std::string("SIGHUP"));
    });

TEST_F(ProgramTest, APortOutsideOneTo65535IsRefusedWithCodeOne)
{
    qvtest::TempDir home;
    for (const char* port : { "70000", "-1", "abc" }) {
        Child game;
        Launch launch;
        launch.standardError = home.str() + "/stderr";
        std::vector<std::string> arguments = rootArguments();
        arguments.insert(arguments.end(), { "-p", port });
        start(game, home, arguments, launch);
        ASSERT_TRUE(waitForEnd(game)) << port;
        ASSERT_TRUE(WIFEXITED(game.status)) << port;
        EXPECT_EQ(WEXITSTATUS(game.status), 1) << port;
        const std::string error = readFile(launch.standardError);
        EXPECT_EQ(linesWith(error, "port must be a number from 1 to 65535").size(), 1U)
            << port << ": " << error;
        EXPECT_NE(error.find(std::string("\"") + port + "\""), std::string::npos) << error;
    }
    // Refused before the context exists: nothing was written.
    EXPECT_FALSE(std::filesystem::exists(settingsFile(home)));
}

// The lock comes before the toolkit: a second start without any display still says that the game
// runs (a toolkit started first would fail on the display), while the help is printed regardless.
TEST_F(ProgramTest, ASecondStartIsRefusedBeforeTheToolkitStartsAndTheHelpStillPrints)
{
    qvtest::TempDir home;
    Child first;
    start(first, home, rootArguments());
    ASSERT_NE(waitForFrame(display, first), 0U);

    Child second;
    Launch noDisplay;
    noDisplay.environment["DISPLAY"] = "";
    noDisplay.standardError = home.str() + "/second.stderr";
    start(second, home, rootArguments(), noDisplay);
    ASSERT_TRUE(waitForEnd(second));
    ASSERT_TRUE(WIFEXITED(second.status));
    EXPECT_EQ(WEXITSTATUS(second.status), 255);
    const std::string error = readFile(noDisplay.standardError);
    EXPECT_EQ(error, "kren: the game is already running\n");

    Child help;
    Launch helpOutput;
    helpOutput.standardOutput = home.str() + "/help.stdout";
    helpOutput.standardError = home.str() + "/help.stderr";
    start(help, home, { "--help" }, helpOutput);
    ASSERT_TRUE(waitForEnd(help));
    const std::string usage = readFile(helpOutput.standardOutput) + readFile(helpOutput.standardError);
    EXPECT_NE(usage.find("Usage:"), std::string::npos) << usage;
    EXPECT_NE(usage.find("TOV server port"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("already running"), std::string::npos) << usage;

    EXPECT_FALSE(first.poll());
    askToClose(display, waitForFrame(display, first));
    ASSERT_TRUE(waitForEnd(first));
    EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0);
}

// A settings folder that cannot be made: one line says so, and the lock, kept in the runtime
// folder instead, still refuses a second instance.
TEST_F(ProgramTest, AnUnwritableSettingsFolderIsSaidOnceAndASecondInstanceIsStillRefused)
{
    qvtest::TempDir home;
    home.write("blocked", "a file where the settings folder would go");
    std::filesystem::create_directories(home.path() / "run");
    Launch launch;
    launch.environment["XDG_CONFIG_HOME"] = home.str() + "/blocked/config";
    launch.environment["XDG_RUNTIME_DIR"] = home.str() + "/run";
    launch.standardError = home.str() + "/first.stderr";

    Child first;
    start(first, home, rootArguments(), launch);
    ASSERT_NE(waitForFrame(display, first), 0U);

    Child second;
    Launch secondLaunch = launch;
    secondLaunch.environment["DISPLAY"] = "";
    secondLaunch.standardError = home.str() + "/second.stderr";
    start(second, home, rootArguments(), secondLaunch);
    ASSERT_TRUE(waitForEnd(second));
    ASSERT_TRUE(WIFEXITED(second.status));
    EXPECT_EQ(WEXITSTATUS(second.status), 255);
    EXPECT_NE(
        readFile(secondLaunch.standardError).find("kren: the game is already running"), std::string::npos)
        << readFile(secondLaunch.standardError);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "run/com.vosk.Quorvane.lock"));

    askToClose(display, waitForFrame(display, first));
    ASSERT_TRUE(waitForEnd(first));
    EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0);
    const auto said = linesWith(readFile(launch.standardError), "settings folder");
    ASSERT_EQ(said.size(), 1U) << readFile(launch.standardError);
    EXPECT_NE(said[0].find("cannot be written: settings are not saved"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(home.str() + "/run"), std::string::npos) << said[0];
}

// Without a sound device (an ALSA configuration that has no "default"), ALSA's own eight error
// lines stay away from standard error and one line of the game's says that sound is off.
TEST_F(ProgramTest, StartsSilentlyWithoutASoundDevice)
{
    qvtest::TempDir home;
    const auto emptyAlsa = home.write("alsa.conf", "# no devices\n");
    Launch launch;
    launch.environment["ALSA_CONFIG_PATH"] = emptyAlsa.string();
    launch.standardError = home.str() + "/stderr";
    Child game;
    start(game, home, rootArguments(), launch);
    const Window window = waitForFrame(display, game);
    ASSERT_NE(window, 0U);
    ASSERT_TRUE(waitForFirstSave(home));
    askToClose(display, window);
    ASSERT_TRUE(waitForEnd(game));
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0);

    const std::string error = readFile(launch.standardError);
    EXPECT_TRUE(linesWith(error, "ALSA lib").empty()) << error;
    const auto said = linesWith(error, "no sound device");
    ASSERT_EQ(said.size(), 1U) << error;
    EXPECT_NE(said[0].find("sound off"), std::string::npos) << said[0];
}

// At the start screen every thread the program started carries the name of its job: only the main
// (window) thread keeps the program's name, as ps and killall expect. The GL driver's pool of
// unnamed threads is kept out with llvmpipe's own setting.
TEST_F(ProgramTest, AtTheStartScreenEveryThreadOfTheGameIsNamed)
{
    qvtest::TempDir home;
    Launch launch;
    launch.environment["LP_NUM_THREADS"] = "0";
    Child game;
    start(game, home, rootArguments(), launch);
    const Window window = waitForFrame(display, game);
    ASSERT_NE(window, 0U);
    ASSERT_TRUE(waitForFirstSave(home));

    std::map<std::string, int> names;
    std::vector<std::string> unnamed;
    const std::filesystem::path tasks = "/proc/" + std::to_string(game.pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::string name = readFile(task.path() / "comm");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        if (name.empty()) {
            continue; // ended while being read
        }
        ++names[name];
        if (name == "kren" && task.path().filename() != std::to_string(game.pid)) {
            unnamed.push_back(task.path().filename().string());
        }
    }
    std::string list;
    for (const auto& [name, count] : names) {
        list += name + " x" + std::to_string(count) + ", ";
    }
    std::printf("threads: %s\n", list.c_str());
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " threads carry only the program's name; " << list;
    for (const char* job : { "zek_frame", "zek_loader", "kren_web", "vkmedia_work" }) {
        EXPECT_EQ(names[job], 1) << job << "; " << list;
    }

    askToClose(display, window);
    ASSERT_TRUE(waitForEnd(game));
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0);
}
