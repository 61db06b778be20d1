// The game program itself, started as a child process on the test's X display with its own settings
// folders and the build's content pack: its first scene is the logo, whose movie the window shows
// (the logo's text lit in the middle of the frame, the rest dark), and once the three-second movie
// has ended the logo gives way to the title scene: the logo's text leaves the window, which then shows
// the title level's backdrop (or nothing, in a build without a title scene). Pictures
// are read from the window with Xlib and saved as PNG files in the test's output folder
// (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder).

#include "PrivateDisplay.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
#include <optional>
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
            ::kill(pid, SIGTERM);
            if (!qvtest::waitFor([&] { return poll(); }, std::chrono::seconds(20))) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
    }
};

// Starts the program on the build folder with the settings folders below `home`; its standard output
// and error go to `errors`.
void start(Child& child, const qvtest::TempDir& home, const std::string& errors)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME") {
            environment.push_back(text);
        }
    }
    environment.push_back("XDG_CONFIG_HOME=" + home.str() + "/config");
    environment.push_back("XDG_DATA_HOME=" + home.str() + "/data");
    std::vector<std::string> argv = { KREN_PROGRAM, "-D", QV_BINARY_DIR };
    child.pid = ::fork();
    if (child.pid == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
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

// The program's shown frame; other tests may run their own game windows on the same display.
std::optional<Window> frameOf(Display* display, pid_t pid)
{
    std::optional<Window> found;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            XWindowAttributes attributes;
            if (std::string(frameTitle) == name && windowProcess(display, children[i]) == pid
                && XGetWindowAttributes(display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// One picture of the window's inside, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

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

// The innermost window under the middle of `window`: the game's canvas, below the menu bar.
Window canvasOf(Display* display, Window window)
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

Picture grab(Display* display, Window window)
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

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path outputFolder()
{
    const char* given = std::getenv("QV_TEST_OUTPUT_DIR");
    std::filesystem::path folder
        = given != nullptr && *given != '\0' ? given : std::filesystem::path(QV_BINARY_DIR) / "test-output";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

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
    start(child, home, errors);

    std::optional<Window> frame;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            frame = frameOf(display, child.pid);
            return frame.has_value() || child.poll();
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(frame.has_value()) << "the program ended without a window";
    // The menu bar takes the top of the frame; the pictures are the canvas's.
    Window canvas = *frame;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            canvas = canvasOf(display, *frame);
            return canvas != *frame;
        },
        std::chrono::seconds(30)));

    // The logo scene opens the logo movie and plays it to its end: the movie library names the clip
    // as it opens it and again as it lets it go. Whether a frame of it reaches the window depends on
    // how fast a loaded machine draws (the clip runs on the wall clock); the scene's own test checks
    // the drawn movie, this one that the program a user starts goes through it.
    const std::string clip = "movie/vosklogo.ogv";
    Picture logo;
    bool logoSeen = false;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            logo = grab(display, canvas);
            logoSeen = logoSeen || (!logo.rgb.empty() && logo.showsTheLogo());
            return readText(errors).find(
                       "Destroying video clip: " + std::string(QV_BINARY_DIR) + "/resource/" + clip)
                != std::string::npos
                || child.poll();
        },
        std::chrono::seconds(60)))
        << "the logo movie was not played; the program said: " << readText(errors);
    EXPECT_NE(readText(errors).find(clip + ": file duration is"), std::string::npos) << "the clip was opened";
    if (logoSeen) {
        EXPECT_TRUE(logo.savePng(outputFolder() / "program-logo.png"));
    }
    EXPECT_FALSE(child.poll()) << "the program still runs";

    // The movie ends and the title takes the window: its backdrop shows where the logo was black.
    Picture after;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            after = grab(display, canvas);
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
