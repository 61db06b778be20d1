#pragma once

// The game program run up to its home screen for the tests that go on from there: a private X
// server, the scripted HTTPS peer and the scripted secure game-server peer, the program started on
// a fresh settings folder that points at both, and the first run's screens clicked through (logo,
// title, the account-service offer answered "no") until the home screen shows. Also where the
// content sources place an element of a level: its node's position and its model's coloured quads,
// read from content/ as the pack compiler reads them, so a test clicks and looks where a player
// would see the element.

#include "../net/FirstRunPeers.h"
#include "DesignPicture.h"
#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "kren/client/web/RixSettings.h"
#include "kren/server/ServerSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace krentest::program {

// One element of a level as the content sources place it, in design units from the frame's centre
// (y up).
struct Placed {
    struct Quad {
        double x0, y0, x1, y1; // absolute, design units
        Colour colour;
        bool opaque;
    };
    bool found = false;
    double x = 0;
    double y = 0;
    std::vector<Quad> quads;

    // The first opaque quad: the element's own face.
    std::optional<Quad> face() const
    {
        for (const Quad& quad : quads) {
            if (quad.opaque) {
                return quad;
            }
        }
        return std::nullopt;
    }
};

namespace detail {

inline uint32_t idOf(const nlohmann::json& value)
{
    if (value.is_number()) {
        return value.get<uint32_t>();
    }
    return value.is_string() ? static_cast<uint32_t>(std::stoul(value.get<std::string>(), nullptr, 0)) : 0;
}

inline nlohmann::json readJson(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

inline bool findNode(const nlohmann::json& nodes, uint32_t id, double x, double y, Placed& out, uint32_t& model)
{
    if (!nodes.is_array()) {
        return false;
    }
    for (const auto& node : nodes) {
        double nx = x;
        double ny = y;
        if (node.contains("position")) {
            nx += node["position"][0].get<double>();
            ny += node["position"][1].get<double>();
        }
        if (node.contains("id") && idOf(node["id"]) == id) {
            out.x = nx;
            out.y = ny;
            model = node.contains("model") ? idOf(node["model"]) : 0;
            return true;
        }
        if (node.contains("children") && findNode(node["children"], id, nx, ny, out, model)) {
            return true;
        }
    }
    return false;
}

} // namespace detail

// Node `id` of content/ui/<folder>/<level>.json with the quads of its model from <level>_cluster.json
// beside it (or `clusterName` when the level uses another cluster).
inline Placed placed(const std::string& folder, const std::string& level, uint32_t id, std::string clusterName = {})
{
    const std::filesystem::path base = std::filesystem::path(QV_SOURCE_DIR) / "content/ui" / folder;
    Placed out;
    const auto levelJson = detail::readJson(base / (level + ".json"));
    uint32_t model = 0;
    if (levelJson.is_discarded() || !detail::findNode(levelJson["nodes"], id, 0, 0, out, model)) {
        return out;
    }
    out.found = true;
    const auto cluster
        = detail::readJson(base / ((clusterName.empty() ? level : clusterName) + "_cluster.json"));
    if (cluster.is_discarded()) {
        return out;
    }
    for (const auto& entry : cluster["models"]) {
        if (detail::idOf(entry["id"]) != model || !entry.contains("quads")) {
            continue;
        }
        for (const auto& quad : entry["quads"]) {
            if (quad.contains("visible") && !quad["visible"].get<bool>()) {
                continue;
            }
            const std::string colour = quad["colour"].get<std::string>();
            const auto channel = [&](int at) { return std::stoi(colour.substr(1 + 2 * at, 2), nullptr, 16); };
            out.quads.push_back({ out.x + quad["rect"][0].get<double>(), out.y + quad["rect"][1].get<double>(),
                out.x + quad["rect"][2].get<double>(), out.y + quad["rect"][3].get<double>(),
                Colour { channel(0), channel(1), channel(2) }, colour.size() < 9 || channel(3) == 0xff });
        }
    }
    return out;
}

// One run of the program from its start to the home screen, and what a test needs to go on: the
// display, the canvas, the peers and the program's error output.
class HomeRun {
public:
    // `replies`: the web peer's script, the first run's replies first; `gameScript`: the game
    // server's script after its header, from the login on.
    HomeRun(const nlohmann::json& replies, const std::string& gameScript, const std::string& outputPrefix)
        : m_prefix(outputPrefix)
    {
        m_xServer = std::make_unique<qvtest::PrivateDisplay>();
        if (m_xServer->name().empty()) {
            m_failure = "Xvfb did not start";
            return;
        }
        display = XOpenDisplay(nullptr);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
            m_failure = "the display cannot be opened or has no XTest";
            return;
        }
        const auto& rix = kren::client::RixSettings::defaults();
        web = std::make_unique<qvtest::WebPeer>(replies, rix.applicationKey, qvtest::WebPeer::Trust::Trusted,
            std::to_string(rix.sessionDivisor) + ":" + std::to_string(rix.sessionMask));
        game = std::make_unique<qvtest::SecurePeer>(
            qvtest::SecurePeer::header(kren::server::ServerSettings::defaults()) + gameScript);
        if (web->port() == 0 || game->port() == 0) {
            m_failure = "a peer did not start: " + web->errors() + game->errors();
            return;
        }
        const std::string keyFile = home.write("server_pub.pem", qvtest::securePeerKey().publicPem).string();
        writeSettings(home,
            "WEB_BASE_URL=" + web->url("/game/quorvane") + "\nWEB_CA_FILE=" + web->caFile()
                + "\nSERVER_PUBLIC_KEY_FILE=" + keyFile + "\n");
        m_errors = home.str() + "/stderr.txt";
        std::vector<std::string> arguments = rootArguments();
        arguments.insert(arguments.end(), { "-u", "127.0.0.1", "-p", std::to_string(game->port()) });
        Launch launch;
        launch.standardError = m_errors;
        start(child, home, arguments, launch);
        frame = waitForFrame(display, child);
        if (frame == 0) {
            m_failure = "the program ended without a window, or none came" + said();
            return;
        }
        canvas = waitForCanvas(display, frame);
        if (canvas == frame) {
            m_failure = "no canvas in the frame";
        }
    }
    ~HomeRun()
    {
        if (child.pid > 0 && !child.poll()) {
            ::kill(child.pid, SIGTERM);
            qvtest::waitFor([&] { return child.poll(); }, std::chrono::seconds(60));
        }
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    HomeRun(const HomeRun&) = delete;
    HomeRun& operator=(const HomeRun&) = delete;

    // Empty when the program runs with its frame and canvas shown.
    const std::string& failure() const { return m_failure; }
    std::string said() const { return "; the program said: " + readFile(m_errors); }

    // Waits up to `deadline` for a picture that `shows` accepts (or the program's end), saves it as
    // <prefix>-<name>.png and checks it is drawn and not the screen before. The picture when seen.
    template<typename Picture>
    std::optional<Picture> screen(const std::string& name, const std::function<bool(const Picture&)>& shows,
        std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        Picture picture;
        const bool seen = qvtest::waitFor(
            [&] {
                picture = grab<Picture>(display, canvas);
                return (!picture.empty() && shows(picture)) || child.poll();
            },
            deadline);
        const std::string file = m_prefix + "-" + name + ".png";
        EXPECT_TRUE(picture.savePng(outputFolder() / file)) << file;
        const bool ok = seen && !child.poll();
        EXPECT_TRUE(ok) << "no " << name << " in the window (" << picture.width << "x" << picture.height
                        << ", saved as " << file << ")" << said();
        EXPECT_TRUE(picture.drawn()) << name << " is blank";
        if (!m_previous.empty()) {
            EXPECT_GT(picture.differenceFrom(m_previous), 0.02) << name << " looks like the screen before";
        }
        m_previous.width = picture.width;
        m_previous.height = picture.height;
        m_previous.rgb = picture.rgb;
        return ok ? std::optional<Picture>(picture) : std::nullopt;
    }

    // Clicks through the logo, the title and the account-service offer; true once the home screen
    // shows.
    bool reachHome()
    {
        using P = HomePicture;
        if (!screen<P>("logo", [](const P& p) { return p.showsTheLogo(); })) {
            return false;
        }
        const auto title = screen<P>("title", [](const P& p) { return p.showsTheTitle(); }, std::chrono::seconds(90));
        if (!title) {
            return false;
        }
        click(display, canvas, title->pixelX(0), title->pixelY(0));
        const auto dialog = screen<P>("dialog", [](const P& p) { return p.showsTheDialog(); });
        if (!dialog) {
            return false;
        }
        const auto no = dialog->noButton();
        click(display, canvas, no->first, no->second);
        return screen<P>("home", [](const P& p) { return p.showsTheHome(); }, std::chrono::seconds(90)).has_value();
    }

    static constexpr uint32_t ownId = 17;

    std::unique_ptr<qvtest::PrivateDisplay> m_xServer;
    Display* display = nullptr;
    std::unique_ptr<qvtest::WebPeer> web;
    std::unique_ptr<qvtest::SecurePeer> game;
    qvtest::TempDir home;
    Child child;
    Window frame = 0;
    Window canvas = 0;

private:
    std::string m_prefix;
    std::string m_failure;
    std::string m_errors;
    DesignPicture m_previous;
};

} // namespace krentest::program
