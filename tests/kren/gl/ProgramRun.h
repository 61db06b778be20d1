#pragma once

// The game program itself, run as a child process on the test's X display: started with settings
// folders of its own below a temporary home (a settings file written there first when the test
// configures one), its output sent to files, its frame and canvas found among the windows of other
// tests, pictures read from the canvas with Xlib, clicks sent through XTest, and what it wrote read
// back. The program the build made is KREN_PROGRAM; the build folder it runs on is QV_BINARY_DIR.

#include "TempDir.h"
#include "WaitFor.h"

// Before Xlib, whose macros (None, Bool) break its templates.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace krentest::program {

constexpr const char* frameTitle = "Quorvane-2.05.00.009";

// A started program. One that still runs when the test lets it go is asked to end, then killed.
struct Child {
    pid_t pid = -1;
    int status = 0;
    bool ended = false;

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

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
            ::kill(pid, SIGTERM);
            if (!qvtest::waitFor([&] { return poll(); }, std::chrono::seconds(20))) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
    }
};

// How a start differs from the plain one: environment entries set (an empty value removes the
// entry), and files that receive the program's standard output and error (the same file may take
// both).
struct Launch {
    std::map<std::string, std::string> environment;
    std::string standardOutput;
    std::string standardError;
};

// The arguments that run the program on the build folder's content pack.
inline std::vector<std::string> rootArguments()
{
    return { "-D", QV_BINARY_DIR };
}

// The settings file of a program started with the settings folders below `home`.
inline std::filesystem::path settingsFile(const qvtest::TempDir& home)
{
    return home.path() / "config/vosk/Quorvane/com.vosk.Quorvane";
}

// Writes the settings file the program below `home` reads at its start: `lines` ("NAME=value\n"
// each) in the program's own group.
inline std::filesystem::path writeSettings(const qvtest::TempDir& home, const std::string& lines)
{
    const std::filesystem::path file = settingsFile(home);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << "[vosk/Quorvane]\n" << lines;
    return file;
}

// Starts the program with `arguments` after its own name and the settings folders below `home`.
inline void start(Child& child, const qvtest::TempDir& home, const std::vector<std::string>& arguments,
    const Launch& launch = {})
{
    std::map<std::string, std::string> variables
        = { { "XDG_CONFIG_HOME", home.str() + "/config" }, { "XDG_DATA_HOME", home.str() + "/data" } };
    for (const auto& [name, value] : launch.environment) {
        variables[name] = value;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (variables.count(name) == 0) {
            environment.push_back(text);
        }
    }
    for (const auto& [name, value] : variables) {
        if (!value.empty()) {
            environment.push_back(name + "=" + value);
        }
    }
    std::vector<std::string> argv = { KREN_PROGRAM };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Everything the child needs is made before the fork.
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
    child.pid = ::fork();
    if (child.pid == 0) {
        const auto open = [](const std::string& path) {
            return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        };
        const int out = launch.standardOutput.empty() ? -1 : open(launch.standardOutput);
        const int err = launch.standardError.empty()
            ? -1
            : (launch.standardError == launch.standardOutput ? out : open(launch.standardError));
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
        }
        if (err >= 0) {
            ::dup2(err, STDERR_FILENO);
        }
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
}

// The process that made a window, from the _NET_WM_PID property the toolkit sets; 0 when unknown.
inline pid_t windowProcess(Display* display, Window window)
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

// The shown top-level windows of the display that `keep` accepts.
template<typename Keep> std::vector<Window> shownTopWindows(Display* display, const Keep& keep)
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
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && keep(children[i])) {
            found.push_back(children[i]);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// The shown top-level windows of process `pid` titled `title`. Other tests may run their own game
// windows on the same display at the same time.
inline std::vector<Window> windowsTitled(Display* display, const std::string& title, pid_t pid)
{
    return shownTopWindows(display, [&](Window window) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) == 0 || name == nullptr) {
            return false;
        }
        const bool titled = title == name;
        XFree(name);
        return titled && windowProcess(display, window) == pid;
    });
}

// The program's shown frame once it is there; 0 when the program ended (or the deadline passed)
// first.
inline Window waitForFrame(
    Display* display, Child& child, std::chrono::milliseconds deadline = std::chrono::seconds(60))
{
    std::vector<Window> windows;
    qvtest::waitFor(
        [&] {
            windows = windowsTitled(display, frameTitle, child.pid);
            return !windows.empty() || child.poll();
        },
        deadline);
    return windows.empty() ? 0 : windows.front();
}

// The innermost window under the middle of `window`: the game's canvas, below the menu bar.
inline Window canvasOf(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return window;
    }
    int x = attributes.width / 2;
    int y = attributes.height / 2;
    Window inner = window;
    for (int depth = 0; depth < 16; ++depth) {
        Window child = 0;
        int childX = 0;
        int childY = 0;
        if (!XTranslateCoordinates(display, inner, inner, x, y, &childX, &childY, &child) || child == 0) {
            break;
        }
        Window below = 0;
        XTranslateCoordinates(display, inner, child, x, y, &x, &y, &below);
        inner = child;
    }
    return inner;
}

// The frame's canvas once the toolkit has made it; the frame itself when the deadline passed first.
inline Window waitForCanvas(
    Display* display, Window frame, std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    Window canvas = frame;
    qvtest::waitFor(
        [&] {
            canvas = canvasOf(display, frame);
            return canvas != frame;
        },
        deadline);
    return canvas;
}

// What the window manager's close box sends.
inline void askToClose(Display* display, Window window)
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

// A left click at the window's pixel, through the X server as a mouse would.
inline void click(Display* display, Window window, int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// One picture of a window's inside, rows from the top. A test derives its own reading of the
// screen from it.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool empty() const { return rgb.empty(); }
    bool savePng(const std::filesystem::path& path) const
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        wxImage image(width, height, false);
        std::copy(rgb.begin(), rgb.end(), image.GetData());
        return image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG);
    }
};

// The window's inside as it stands; empty when it cannot be read.
template<typename Picture = Pixels> Picture grab(Display* display, Window window)
{
    Picture picture;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0) {
        return picture;
    }
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return picture;
    }
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

// A file's whole text; empty when it cannot be read (the program may not have written it yet).
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where pictures of the program go: QV_TEST_OUTPUT_DIR when set, else test-output/ in the build folder.
inline std::filesystem::path outputFolder()
{
    const char* given = std::getenv("QV_TEST_OUTPUT_DIR");
    std::filesystem::path folder
        = given != nullptr && *given != '\0' ? given : std::filesystem::path(QV_BINARY_DIR) / "test-output";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace krentest::program
