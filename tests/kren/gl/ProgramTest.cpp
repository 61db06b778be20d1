// The game program itself, started as a child process on the test's X display with its own
// settings folders: it shows its frame with the game's title, closing the window ends it with exit
// code 0, and a second start while it runs ends at once without a window and without touching the
// settings file.

#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* frameTitle = "Quorvane-2.05.00.009";

struct Child {
    pid_t pid = -1;
    int status = 0;
    bool ended = false;

    bool poll()
    {
        if (!ended && pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
        }
        return ended;
    }
    ~Child()
    {
        if (pid > 0 && !poll()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
};

// Starts the program with an argument vector and the settings folders below `home`.
void start(Child& child, const qvtest::TempDir& home, const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_CONFIG_HOME=", 0) != 0 && text.rfind("XDG_DATA_HOME=", 0) != 0) {
            environment.push_back(text);
        }
    }
    environment.push_back("XDG_CONFIG_HOME=" + home.str() + "/config");
    environment.push_back("XDG_DATA_HOME=" + home.str() + "/data");
    std::vector<std::string> argv = { KREN_PROGRAM };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    child.pid = ::fork();
    if (child.pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        std::vector<char*> env;
        for (auto& e : environment) {
            env.push_back(e.data());
        }
        env.push_back(nullptr);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
}

// The process that made a window, from the _NET_WM_PID property the toolkit sets; 0 when unknown.
pid_t windowProcess(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(
            display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr) {
        if (format == 32 && count == 1) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

// The shown top-level windows of process `pid` titled `title`. Other tests may run their own game
// windows on the same display at the same time.
std::vector<Window> windowsTitled(Display* display, const std::string& title, pid_t pid)
{
    std::vector<Window> found;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            XWindowAttributes attributes;
            if (title == name && windowProcess(display, children[i]) == pid
                && XGetWindowAttributes(display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable) {
                found.push_back(children[i]);
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// What the window manager's close box sends.
void askToClose(Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    std::vector<std::string> rootArguments() const { return { "-D", QV_BINARY_DIR }; }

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
    const auto settings = home.path() / "config/vosk/Quorvane/com.vosk.Quorvane";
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
    const auto settings = home.path() / "config/vosk/Quorvane/com.vosk.Quorvane";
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
