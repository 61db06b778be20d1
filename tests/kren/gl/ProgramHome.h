#pragma once

// The game program run as a player runs it, up to its home screen: a screen of the test's own (Xvfb),
// the scripted HTTPS peer and the scripted secure game-server peer on loopback, a fresh settings home
// with a settings file pointing at them, the program started as a child and played with XTest clicks
// through the logo, the title (one click on its start area) and the account-service offer (answered
// "no" by its button) into the login chain. Each screen is waited for, saved as a PNG in the output
// folder, checked to be drawn and to differ from the screen before.

#include "../net/FirstRunPeers.h"
#include "DesignPicture.h"
#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "kren/client/web/RixSettings.h"
#include "kren/server/ServerSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace krentest::program {

// One run of the program against the two scripted peers.
class ProgramHome {
public:
    // `replies` is the web peer's script; `gameScript` what the game server plays after its header.
    ProgramHome(std::string prefix, const nlohmann::json& replies, const std::string& gameScript)
        : m_prefix(std::move(prefix))
        , m_web(replies, kren::client::RixSettings::defaults().applicationKey,
              qvtest::WebPeer::Trust::Trusted,
              std::to_string(kren::client::RixSettings::defaults().sessionDivisor) + ":"
                  + std::to_string(kren::client::RixSettings::defaults().sessionMask))
        , m_game(qvtest::SecurePeer::header(kren::server::ServerSettings::defaults()) + gameScript)
    {
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;
    ~ProgramHome()
    {
        m_child.reset();
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    // Starts the program on the test's screen and waits for its frame and canvas.
    testing::AssertionResult start()
    {
        if (m_xServer.name().empty()) {
            return testing::AssertionFailure() << "Xvfb did not start";
        }
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr) {
            return testing::AssertionFailure() << "cannot open " << m_xServer.name();
        }
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
            return testing::AssertionFailure() << "the display has no XTest";
        }
        if (m_web.port() == 0 || m_game.port() == 0) {
            return testing::AssertionFailure() << m_web.errors() << m_game.errors();
        }
        const std::string keyFile
            = m_home.write("server_pub.pem", qvtest::securePeerKey().publicPem).string();
        writeSettings(m_home,
            "WEB_BASE_URL=" + m_web.url("/game/quorvane") + "\nWEB_CA_FILE=" + m_web.caFile()
                + "\nSERVER_PUBLIC_KEY_FILE=" + keyFile + "\n");
        m_errors = m_home.str() + "/stderr.txt";
        std::vector<std::string> arguments = rootArguments();
        arguments.insert(arguments.end(), { "-u", "127.0.0.1", "-p", std::to_string(m_game.port()) });
        Launch launch;
        launch.standardError = m_errors;
        m_child = std::make_unique<Child>();
        program::start(*m_child, m_home, arguments, launch);
        m_frame = waitForFrame(m_display, *m_child);
        if (m_frame == 0) {
            return testing::AssertionFailure()
                << "the program ended without a window, or none came" << said();
        }
        m_canvas = waitForCanvas(m_display, m_frame);
        if (m_canvas == m_frame) {
            return testing::AssertionFailure() << "no canvas in the frame";
        }
        return testing::AssertionSuccess();
    }

    // Waits for the screen `shows` tells of a picture, then saves it as "<prefix>-<name>.png" and checks
    // it is drawn and differs from the screen before in more than `change` of its pixels. The picture
    // when it came and the program still runs.
    template<typename Picture, typename Shows>
    std::optional<Picture> screen(const std::string& name, const Shows& shows, double change = 0.05,
        std::chrono::milliseconds deadline = std::chrono::seconds(90))
    {
        Picture picture;
        const bool seen = qvtest::waitFor(
            [&] {
                picture = program::grab<Picture>(m_display, m_canvas);
                return (!picture.empty() && std::invoke(shows, picture)) || m_child->poll();
            },
            deadline);
        const std::string file = m_prefix + "-" + name + ".png";
        EXPECT_TRUE(picture.savePng(outputFolder() / file)) << file;
        EXPECT_TRUE(seen && !m_child->poll()) << "no " << name << " in the window (" << picture.width << "x"
                                              << picture.height << ", saved as " << file << ")" << said();
        EXPECT_TRUE(picture.drawn()) << name << " is blank";
        if (!m_previous.empty()) {
            EXPECT_GT(picture.differenceFrom(m_previous), change) << name << " looks like the screen before";
        }
        m_previous = picture;
        return seen && !m_child->poll() ? std::optional<Picture>(picture) : std::nullopt;
    }
    template<typename Picture>
    std::optional<Picture> screen(const std::string& name, bool (Picture::*shows)() const,
        double change = 0.05, std::chrono::milliseconds deadline = std::chrono::seconds(90))
    {
        return screen<Picture, bool (Picture::*)() const>(name, shows, change, deadline);
    }

    // The logo, the title and its start area, the account-service offer and its no button: the
    // login chain starts. The offer's picture when all came.
    std::optional<HomePicture> startTheLogin()
    {
        if (!screen("logo", &HomePicture::showsTheLogo)) {
            return std::nullopt;
        }
        const auto title = screen("title", &HomePicture::showsTheTitle);
        if (!title) {
            return std::nullopt;
        }
        // The start area spans the design frame's middle; its centre is the canvas's.
        click(title->pixelX(0), title->pixelY(0));
        const auto dialog = screen("dialog", &HomePicture::showsTheDialog);
        if (!dialog || !dialog->noButton()) {
            return std::nullopt;
        }
        return dialog;
    }
    // Answers the offer no: the login chain runs to the home screen.
    void declineTheOffer(const HomePicture& dialog)
    {
        const auto no = dialog.noButton();
        click(no->first, no->second);
    }

    // The logo, the title and the offer answered no: true once the home screen shows.
    bool reachHome()
    {
        const auto offer = startTheLogin();
        if (!offer) {
            return false;
        }
        declineTheOffer(*offer);
        return screen("home", &HomePicture::showsTheHome).has_value();
    }

    // Waits until two pictures in a row are alike: the screen's animations have come to rest (a click
    // during a closing fade may meet an input lock).
    bool waitForStillness(std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        DesignPicture before = program::grab<DesignPicture>(m_display, m_canvas);
        return qvtest::waitFor(
            [&] {
                const DesignPicture now = program::grab<DesignPicture>(m_display, m_canvas);
                const bool still = !now.empty() && now.differenceFrom(before) < 0.0005;
                before = now;
                return still || m_child->poll();
            },
            deadline);
    }
    // A click at the window pixel.
    void click(int x, int y) { program::click(m_display, m_canvas, x, y); }
    // A click at the design point of the last screen.
    void clickAt(double x, double y) { click(m_previous.pixelX(x), m_previous.pixelY(y)); }

    template<typename Picture = HomePicture> Picture grab() const
    {
        return program::grab<Picture>(m_display, m_canvas);
    }

    // Asks the program to end as the system would; true when it ended with status 0.
    testing::AssertionResult end()
    {
        ::kill(m_child->pid, SIGTERM);
        if (!qvtest::waitFor([&] { return m_child->poll(); }, std::chrono::seconds(60))) {
            return testing::AssertionFailure() << "the program did not end" << said();
        }
        if (!WIFEXITED(m_child->status) || WEXITSTATUS(m_child->status) != 0) {
            return testing::AssertionFailure() << "status " << m_child->status << said();
        }
        return testing::AssertionSuccess();
    }

    bool running() { return m_child && !m_child->poll(); }
    std::string said() const { return "; the program said: " + readFile(m_errors); }
    std::string peers() const
    {
        std::string names;
        for (const auto& request : m_web.requests()) {
            names += request.dump().substr(0, 300) + "\n";
        }
        return "web: " + names + m_web.errors() + m_game.errors();
    }

    qvtest::WebPeer& web() { return m_web; }
    qvtest::SecurePeer& game() { return m_game; }
    const qvtest::TempDir& home() const { return m_home; }
    Child& child() { return *m_child; }
    Display* display() const { return m_display; }
    Window frame() const { return m_frame; }
    Window canvas() const { return m_canvas; }

private:
    std::string m_prefix;
    qvtest::PrivateDisplay m_xServer;
    Display* m_display = nullptr;
    qvtest::WebPeer m_web;
    qvtest::SecurePeer m_game;
    qvtest::TempDir m_home;
    std::string m_errors;
    std::unique_ptr<Child> m_child;
    Window m_frame = 0;
    Window m_canvas = 0;
    DesignPicture m_previous;
};

} // namespace krentest::program
