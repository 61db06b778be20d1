#pragma once

// Whole games as the program plays them: the game context with its central client over the secure
// game-server socket, the main frame and its canvas running the frame loop on the display, the
// content pack the build compiled, against the scripted game server on loopback (whole_game.peer,
// whole_game_loss.peer, whole_game_quads.peer). The client logs in, the "battle" message takes it to the
// table, and it follows every hand to the final standings. The local player answers as a player does: every
// button, tile and panel is clicked through the window's mouse handling, at the place the screen
// shows it. The peer checks every answer it expects. At each stage the test reads what the screen
// shows from the scene's own objects (the hand's tiles and their places, the wall's break, the
// dora indicators, the melds, the winning hand, the result rows, the final standings) and checks
// that every visible element of the battle UI lies inside the 1280 x 720 frame. Frames of the
// table, the results and the final standings are read back from the game's offscreen target,
// checked and saved as PNG files in the test's output folder (QV_TEST_OUTPUT_DIR, else test-output/
// in the build folder).
//
// The process's application makes its context once, so each game needs a process of its own (as
// ctest runs every test); in a run of the program with other tests it is skipped. The games run
// from the window tests (tests/kren/gl/WholeGameTest.cpp) and from the slow label
// (tests/kren/slow/WholeGameFullTest.cpp); each executable includes this once.

#include "../net/SecurePeer.h"
#include "../support/ClientFixture.h"
#include "KrenWxEnvironment.h"
#include "TempDir.h"

#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/model/TextMeshObject.h"
#include "engine/render/RenderTarget.h"
#include "kren/GameContext.h"
#include "kren/battle/AgariHand.h"
#include "kren/battle/BattleScene.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/BattleUi.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Mentsu.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Option.h"
#include "kren/platform/wx/Canvas.h"
#include "kren/platform/wx/MainFrame.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"
#include "tov/CommandId.h"
#include "tov/mj/Tile.h"

#include <GL/glew.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace krentest::wholegame {

using namespace std::chrono;
using kren::battle::BattleSight;
using kren::battle::BattleUi;
using kren::battle::Result;
using kren::client::Client;

[[maybe_unused]] inline const bool registered = (krentest::addEnvironmentOnce(), true);

constexpr std::uint32_t homeKind = 1441314784;
constexpr std::uint32_t buttonCancel = 0;
constexpr std::uint32_t buttonTsumo = 18;
constexpr std::uint32_t buttonRiichi = 28;
constexpr std::uint32_t buttonChi = 33;
constexpr std::uint32_t buttonPon = 34;
constexpr std::uint32_t buttonKan = 35;
constexpr std::uint32_t buttonRon = 36;
constexpr std::uint32_t buttonTenpai = 37;
constexpr std::uint32_t cameraPanelObject = 1915872793;
constexpr std::uint32_t confirmPanelObject = 982434829;
constexpr std::uint32_t roundLabelObject = 2087033988;
// Elements of a result row.
constexpr std::uint32_t rowRank = 961815610;
constexpr std::uint32_t rowName = 1182535362;
constexpr std::uint32_t rowPoints[] = { 1120632473, 2073585539, 2045210618 };
constexpr std::uint32_t rowFinalPoints[] = { 1147079735, 1248886046, 2138250580 };

// The tiles of a row of tile objects as text ("1m2m3m").
inline std::string tilesText(const std::vector<std::shared_ptr<kren::battle::HaiObject>>& objects)
{
    std::string text;
    for (const auto& object : objects) {
        text += object && object->tile() ? std::string(object->tile()->text()) : std::string("??");
    }
    return text;
}

// The text of a text mesh of an object; empty when it has none.
inline std::string textOf(const std::shared_ptr<zek::cluster::ClusterObject>& object, std::uint32_t mesh)
{
    const auto found = object ? object->findTextMeshObject(mesh) : nullptr;
    return found ? found->text() : std::string();
}

// The first non-empty text among the meshes.
template<std::size_t N>
inline std::string firstText(
    const std::shared_ptr<zek::cluster::ClusterObject>& object, const std::uint32_t (&meshes)[N])
{
    for (const std::uint32_t mesh : meshes) {
        if (std::string text = textOf(object, mesh); !text.empty()) {
            return text;
        }
    }
    return {};
}

// A result row as the screen shows it: "rank name points", and the final points when given.
inline std::string rowText(const kren::battle::Result::PlayerObject& row, bool withFinal)
{
    std::string text
        = textOf(row.row, rowRank) + " " + textOf(row.row, rowName) + " " + firstText(row.row, rowPoints);
    if (withFinal) {
        text += " " + firstText(row.row, rowFinalPoints);
    }
    return text;
}

// The rectangle an object covers in the design frame (y up), from its model's bounds.
struct Box {
    glm::vec2 low { 0.0f };
    glm::vec2 high { 0.0f };
    glm::vec2 middle() const { return (low + high) * 0.5f; }
};

inline std::optional<Box> boxOf(const zek::cluster::ClusterObject& object)
{
    const auto model = object.cluster();
    constexpr std::uint32_t both = zek::model::Model::minimumFlag | zek::model::Model::maximumFlag;
    if (!model || (model->boundsFlags() & both) != both) {
        return std::nullopt;
    }
    const glm::vec3& low = model->boundsMinimum();
    const glm::vec3& high = model->boundsMaximum();
    const glm::mat4 matrix = object.locator().getMatrix();
    Box box { glm::vec2(1e9f), glm::vec2(-1e9f) };
    for (const float x : { low.x, high.x }) {
        for (const float y : { low.y, high.y }) {
            const glm::vec4 at = matrix * glm::vec4(x, y, 0.0f, 1.0f);
            box.low = glm::min(box.low, glm::vec2(at));
            box.high = glm::max(box.high, glm::vec2(at));
        }
    }
    return box;
}

// Where the home screen will stand: the scene that is current while the client waits for a table.
// The "battle" message it is handed sets the table up and jumps to the battle scene.
class Lobby : public kren::sight::Sight {
public:
    using Sight::Sight;
    std::uint32_t getKind() const override { return homeKind; }
};

// The program's game context; only the web service, a server of its own, is a stand-in that holds
// a signed-in player.
class GameUnderTest : public kren::GameContext {
public:
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        const auto& settings = kren::server::ServerSettings::defaults();
        auto state = web;
        auto made = std::make_shared<Client>(
            std::static_pointer_cast<Context>(self()),
            std::make_shared<kren::server::socket::SecureSocket>(settings),
            [state](Client&) { return std::make_unique<krentest::FakeWebService>(state); }, settings);
        client = made;
        return made;
    }

    std::shared_ptr<krentest::FakeWebService::State> web
        = std::make_shared<krentest::FakeWebService::State>();
    std::shared_ptr<Client> client;
};

// The per-user folders of the game go to a folder of the test process.
inline const qvtest::TempDir& userHome()
{
    static const qvtest::TempDir home;
    return home;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One picture of the design frame, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool empty() const { return rgb.empty(); }
    std::size_t distinctColours() const
    {
        // One bit per 24-bit colour: a set of a megapixel's colours is slow under the sanitizers.
        std::vector<std::uint64_t> seen((1u << 24) / 64);
        std::size_t count = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const std::uint32_t colour
                = static_cast<std::uint32_t>(rgb[i]) | rgb[i + 1] << 8 | rgb[i + 2] << 16;
            std::uint64_t& word = seen[colour / 64];
            const std::uint64_t bit = std::uint64_t { 1 } << (colour % 64);
            count += (word & bit) == 0 ? 1 : 0;
            word |= bit;
        }
        return count;
    }
    double darkShare() const
    {
        std::size_t dark = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            dark += rgb[i] + rgb[i + 1] + rgb[i + 2] < 24 ? 1 : 0;
        }
        return static_cast<double>(dark) / static_cast<double>(rgb.size() / 3);
    }
    // The share of pixels whose colour differs by more than a little from the other picture's.
    double differenceFrom(const Picture& other) const
    {
        if (other.rgb.size() != rgb.size() || rgb.empty()) {
            return 1.0;
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            int distance = 0;
            for (int c = 0; c < 3; ++c) {
                distance += std::abs(rgb[i + c] - other.rgb[i + c]);
            }
            differing += distance > 24 ? 1 : 0;
        }
        return static_cast<double>(differing) / static_cast<double>(rgb.size() / 3);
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

// The test's output folder: QV_TEST_OUTPUT_DIR when set, else one below the build folder; a
// folder of its own for each game.
inline std::filesystem::path outputFolder()
{
    const char* given = std::getenv("QV_TEST_OUTPUT_DIR");
    std::filesystem::path folder = given != nullptr && *given != '\0'
        ? std::filesystem::path(given)
        : std::filesystem::path(QV_BINARY_DIR) / "test-output";
    folder /= "WholeGame";
    // One folder a game, as each runs in a process of its own.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        folder /= test->name();
    }
    std::filesystem::create_directories(folder);
    return folder;
}

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& application = krentest::app();
        // The context it makes stays the process's: no other window test may run beside it.
        if (application.hasContext() || ::testing::UnitTest::GetInstance()->test_to_run_count() > 1) {
            GTEST_SKIP() << "needs a process of its own: run it alone (ctest does)";
        }
        setenv("XDG_CONFIG_HOME", (userHome().path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (userHome().path() / "data").c_str(), 1);
        krentest::contextFactory() = [] {
            auto made = std::make_shared<GameUnderTest>();
            made->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
            return made;
        };
        m_context = std::dynamic_pointer_cast<GameUnderTest>(application.getContext());
        ASSERT_TRUE(m_context);
        ASSERT_TRUE(m_context->client);
        m_client = m_context->client;
    }

    void TearDown() override
    {
        if (m_frame != nullptr) {
            auto destroyed = std::make_shared<bool>(false);
            m_frame->Bind(wxEVT_DESTROY, [destroyed, frame = m_frame](wxWindowDestroyEvent& event) {
                *destroyed = *destroyed || event.GetEventObject() == frame;
                event.Skip();
            });
            m_frame->Close(false);
            EXPECT_TRUE(krentest::runEventLoopUntil([&] { return *destroyed; }, seconds(20)));
        }
        if (m_client) {
            m_client->closeConnection();
        }
    }

    // Runs `step` on the frame thread once a frame until it answers true or the deadline passes;
    // the window thread keeps its event loop meanwhile. A peer that has given up ends the wait
    // unless `despitePeer`. No step runs after this returns.
    bool onFrameUntil(
        std::function<bool()> step, milliseconds deadline = seconds(60), bool despitePeer = false)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto pending = std::make_shared<std::atomic<bool>>(false);
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        auto held = std::make_shared<std::function<bool()>>(std::move(step));
        krentest::runEventLoopUntil(
            [&] {
                if (done->load() || (!despitePeer && m_peer && !m_peer->errors().empty())) {
                    return true;
                }
                if (!pending->exchange(true)) {
                    m_context->postUpdateTask([done, pending, cancelled, held] {
                        if (!cancelled->load() && !done->load() && (*held)()) {
                            done->store(true);
                        }
                        pending->store(false);
                    });
                }
                return false;
            },
            deadline);
        cancelled->store(true);
        // A step may be running on the frame thread right now; it holds references into the caller.
        krentest::runEventLoopUntil([&] { return !pending->load(); }, seconds(20));
        return done->load();
    }

    // The current battle scene; empty on any other scene. Frame thread.
    std::shared_ptr<BattleSight> battle() const
    {
        return std::dynamic_pointer_cast<BattleSight>(m_client->getCurrentSight());
    }

    // The middle of the design-frame points (y up) in the bottom band that the player's hand hit
    // test takes for the tile; (-1, -1) when none does. Frame thread; the hover it leaves is cleared.
    static glm::ivec2 designPointOf(kren::battle::Player& player, const tov::mj::Tile* tile)
    {
        const auto& hand = player.handObjects();
        long sumX = 0;
        long sumY = 0;
        long hits = 0;
        // The local hand stands along the bottom of the frame; a hit test is costly enough that
        // the scan keeps to that band.
        for (int y = 0; y < 240; y += 4) {
            for (int x = 0; x < 1280; x += 8) {
                player.hitTest({ x, y });
                const int index = player.hoverIndex();
                if (index >= 0 && static_cast<std::size_t>(index) < hand.size()
                    && hand[index]->tile() == tile) {
                    sumX += x;
                    sumY += y;
                    ++hits;
                }
            }
        }
        player.setHover(-1);
        if (hits == 0) {
            return { -1, -1 };
        }
        return { static_cast<int>(sumX / hits), static_cast<int>(sumY / hits) };
    }

    // A left click at a design-frame point, as the toolkit hands it to the canvas.
    void click(const glm::ivec2& design)
    {
        auto* canvas = m_frame->canvas();
        const wxSize client = canvas->GetClientSize();
        const wxPoint at((2 * design.x + 1) * client.GetWidth() / 2560,
            (2 * (720 - design.y) - 1) * client.GetHeight() / 1440);
        const wxPoint mapped = kren::platform::wx::Canvas::mapToDesign(at, client);
        EXPECT_LE(std::abs(mapped.x - design.x) + std::abs(mapped.y - design.y), 4);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(at);
        down.SetLeftDown(true);
        canvas->onMouse(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(at);
        canvas->onMouse(up);
    }

    // What the table shows, for a failure's message: read on the frame thread.
    std::string tableState()
    {
        auto text = std::make_shared<std::string>();
        onFrameUntil(
            [this, text] {
                std::ostringstream out;
                const auto sight = battle();
                out << "scene " << (m_client->getCurrentSight() ? m_client->getCurrentSight()->getKind() : 0);
                out << ", prompt [" << m_client->pendingPrompt().toString(false) << "]";
                if (sight) {
                    out << ", battle flags " << sight->battleFlags();
                    const auto ui = sight->battleUi();
                    if (ui && ui->result()) {
                        out << ", result kind " << ui->result()->kind() << " rows "
                            << ui->result()->rows().size() << " step " << ui->result()->step();
                        for (const auto& row : ui->result()->rows()) {
                            out << " clip " << (row->row ? row->row->currentAnimationId() : 0);
                        }
                    }
                    if (ui) {
                        out << ", ui flags " << ui->flags() << ", buttons " << ui->buttons().size();
                    }
                }
                *text = out.str();
                return true;
            },
            seconds(10), true);
        return *text;
    }

    // The design frame of the game's last drawn picture, read on the window thread while the GL
    // context is current.
    Picture grab()
    {
        // Render tasks run before the frame is drawn: the picture is read at the render after the
        // one that took the first task, so it was drawn after the state the test waited for.
        auto drawn = std::make_shared<std::atomic<bool>>(false);
        m_context->postRenderTask([drawn] { drawn->store(true); });
        krentest::runEventLoopUntil([&] { return drawn->load(); }, seconds(20));
        auto shot = std::make_shared<Picture>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::weak_ptr<GameUnderTest> weak = m_context;
        m_context->postRenderTask([weak, shot, done] {
            const auto context = weak.lock();
            const auto& target = context ? context->offscreenTarget() : nullptr;
            if (target && target->framebuffer() != 0) {
                const glm::ivec2 size = target->size();
                // The 1280 x 720 design frame sits in the middle of the target.
                const int rows = std::min(size.y, 720);
                const int first = (size.y - rows) / 2;
                std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(size.x) * rows * 3);
                GLint previous = 0;
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
                glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, first, size.x, rows, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
                glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
                shot->width = size.x;
                shot->height = rows;
                shot->rgb.resize(bottomUp.size());
                const std::size_t stride = static_cast<std::size_t>(size.x) * 3;
                for (int y = 0; y < rows; ++y) {
                    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(stride * (rows - 1 - y)),
                        stride, shot->rgb.begin() + static_cast<std::ptrdiff_t>(stride * y));
                }
            }
            done->store(true);
        });
        krentest::runEventLoopUntil([&] { return done->load(); }, seconds(20));
        return *shot;
    }

    // Saves the picture and prints where it went.
    void keep(const Picture& picture, const std::string& name)
    {
        const std::filesystem::path path = outputFolder() / (name + ".png");
        EXPECT_TRUE(picture.savePng(path)) << path;
        std::cout << "screenshot: " << path.string() << std::endl;
        RecordProperty(name, path.string());
    }

    // --- playing

    // Logs in with the script and follows the "battle" message to the table. A part of the game
    // ends where the script line `partEnd` begins ("# --- hand 2"): the peer then waits for the
    // client to close the connection.
    void startGame(const std::string& scriptFile, const std::string& partEnd = {})
    {
        std::string script = readFile(std::filesystem::path(QV_SOURCE_DIR) / "tests/kren/gl" / scriptFile);
        ASSERT_NE(script.find("gameend"), std::string::npos) << "the game's script is missing";
        if (!partEnd.empty()) {
            const std::size_t end = script.find(partEnd);
            ASSERT_NE(end, std::string::npos) << scriptFile << " has no line " << partEnd;
            script = script.substr(0, end) + "expect-close 120000\n";
        }

        // Player 17, a member, signed in to the web service; every answer is the player's own click.
        auto& option = m_context->getOption();
        option.battleToggle1 = 0;
        option.battleTenpai = 0;
        m_context->web->playerId = 17;
        m_context->web->key = qvtest::securePeerKey().publicPem;
        auto& application = krentest::app();
        m_frame = new kren::platform::wx::MainFrame(&application, m_context);
        m_frame->Show();
        ASSERT_TRUE(krentest::runEventLoopUntil([&] { return m_context->runningTicks() > 0; }, seconds(60)));

        // The waiting scene becomes current, then the client connects and logs in from a frame.
        auto lobby = std::make_shared<Lobby>(m_context);
        ASSERT_TRUE(onFrameUntil([&, lobby, asked = false]() mutable {
            if (!asked) {
                asked = true;
                m_context->changeSight(lobby);
            }
            return m_client->getCurrentSight() == lobby;
        }));
        // The server starts once the program is up, so that its wait for the connection does not
        // run while a busy machine starts the window.
        const auto& settings = kren::server::ServerSettings::defaults();
        m_peer = std::make_unique<qvtest::SecurePeer>(qvtest::SecurePeer::header(settings) + script);
        ASSERT_NE(m_peer->port(), 0) << m_peer->errors();
        m_client->addresses().gameServerHost = "127.0.0.1";
        m_client->addresses().gameServerPort = m_peer->port();
        // The start of the run signed the client out; the web service's sign-in comes back with the
        // own record.
        ASSERT_TRUE(onFrameUntil(
            [&] {
                auto own = std::make_shared<kren::client::UserInfo>(17);
                own->type = "member";
                m_client->storeUserInfo(own, { 1, 0, 0 });
                return m_client->tryReconnect();
            },
            seconds(20)))
            << m_peer->errors();
        ASSERT_TRUE(onFrameUntil([&] {
            const auto sight = battle();
            return sight && sight->battleUi() && !m_context->isChangingSight();
        })) << m_peer->errors()
            << tableState();
        EXPECT_TRUE(m_client->hasFlag(Client::kLoggedIn));
    }

    // Waits until the client holds the prompt with that number.
    void waitForPrompt(std::int32_t number)
    {
        ASSERT_TRUE(onFrameUntil([&] {
            return battle() && battle()->battleUi() && m_client->pendingPrompt().number() == number;
        })) << "prompt "
            << number << ": " << m_peer->errors() << tableState();
    }

    // Clicks the middle of the object that `find` answers, once it stands shown on screen.
    void clickObject(
        const std::string& what, std::function<std::shared_ptr<zek::cluster::ClusterObject>()> find)
    {
        glm::ivec2 at { -1, -1 };
        ASSERT_TRUE(onFrameUntil([&] {
            // A scene that takes no input (a table animation or a pressed button's action still
            // under way) drops the click, and the prompt would wait for an answer that never comes.
            const auto object = battle() && battle()->isActive() ? find() : nullptr;
            if (!object || !object->isVisible() || object->currentAnimationId() != BattleUi::clipShown) {
                return false;
            }
            const auto box = boxOf(*object);
            if (!box) {
                return false;
            }
            at = glm::ivec2(glm::round(box->middle()));
            return true;
        })) << what
            << " is not shown: " << m_peer->errors() << tableState();
        click(at);
    }

    // Waits until the button with that id stands shown.
    void waitForButton(std::uint32_t id)
    {
        ASSERT_TRUE(onFrameUntil([&] {
            const auto ui = battle() ? battle()->battleUi() : nullptr;
            const auto buttons
                = ui ? ui->pressButton(id, false) : std::vector<std::shared_ptr<BattleUi::MultiButton>> {};
            return !buttons.empty() && buttons.front()->element(0)
                && buttons.front()->element(0)->currentAnimationId() == BattleUi::clipShown;
        })) << "button "
            << id << ": " << m_peer->errors() << tableState();
    }

    // A click on the element of the button with that id, as the table layout in use shows it.
    void clickButton(std::uint32_t id)
    {
        clickObject(
            "button " + std::to_string(id), [this, id]() -> std::shared_ptr<zek::cluster::ClusterObject> {
                const auto buttons = battle()->battleUi()->pressButton(id, false);
                if (buttons.empty()) {
                    return nullptr;
                }
                m_left.push_back(buttons.front()->element(0));
                return buttons.front()->element(0);
            });
    }

    // A click on the confirmation panel of the ready prompt with that number. The panel's own
    // countdown answers "yes" after 10 s of frames; on a machine so busy that it ran out before
    // the click (the picture before it is slow there), the answer is the same and the click is
    // left out, with a note.
    void clickConfirmation(std::int32_t readyPrompt)
    {
        glm::ivec2 at { -1, -1 };
        bool answered = false;
        ASSERT_TRUE(onFrameUntil([&] {
            const auto ui = battle() ? battle()->battleUi() : nullptr;
            if (!ui) {
                return false;
            }
            if (m_client->pendingPrompt().number() != readyPrompt) {
                answered = true;
                return true;
            }
            const auto panel = ui->findObject(confirmPanelObject);
            const auto box = panel ? boxOf(*panel) : std::nullopt;
            if (!panel || !panel->isVisible() || panel->currentAnimationId() != BattleUi::clipShown || !box
                || !battle()->isActive()) {
                return false;
            }
            m_left.push_back(panel);
            at = glm::ivec2(glm::round(box->middle()));
            return true;
        })) << "the confirmation panel is not shown: "
            << m_peer->errors() << tableState();
        if (answered) {
            std::cout << "note: the confirmation of prompt " << readyPrompt
                      << " ran out before the click could land" << std::endl;
            return;
        }
        click(at);
    }

    // A click on the local hand's tile of that text, where the hand's hit test takes it.
    void clickTile(const std::string& text)
    {
        glm::ivec2 at { -1, -1 };
        ASSERT_TRUE(onFrameUntil([&] {
            const auto sight = battle();
            const auto player = sight && sight->isActive() ? sight->getPlayer(sight->localSeat()) : nullptr;
            if (!player) {
                return false;
            }
            at = designPointOf(*player, tov::mj::parseTile(text.c_str()));
            return at.x >= 0;
        })) << "no point of the design frame hits "
            << text << ": " << tableState();
        click(at);
    }

    // --- what the screen shows

    // Every visible element of the battle UI that reaches out of the 1280 x 720 frame (its model's
    // bounds as placed, a seat's pulse included), and the winning hand's tiles that do; empty when
    // all lie inside. Frame thread.
    std::string outsideFrame() const
    {
        std::ostringstream out;
        const auto sight = battle();
        const auto ui = sight ? sight->battleUi() : nullptr;
        if (!ui) {
            return "no battle UI";
        }
        const auto inside = [](const Box& box) {
            return box.low.x >= -0.5f && box.low.y >= -0.5f && box.high.x <= 1280.5f && box.high.y <= 720.5f;
        };
        const auto manager = ui->getClusterManager();
        for (std::uint32_t i = 0; manager && i < manager->childCount(); ++i) {
            const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(manager->getChild(i));
            // The gone clip draws an element fully transparent: it is out of view wherever it stands.
            if (!object || !object->isVisible() || object->currentAnimationId() == BattleUi::clipGone) {
                continue;
            }
            if (const auto box = boxOf(*object); box && !inside(*box)) {
                out << " object " << object->getId() << " (" << box->low.x << ", " << box->low.y << ")-("
                    << box->high.x << ", " << box->high.y << ") clip " << object->currentAnimationId() << ";";
            }
        }
        if (const auto& result = ui->result()) {
            for (const auto& tile : agariTiles(*result)) {
                const glm::vec3 at = tile->locator().getPosition();
                const Box box { glm::vec2(at.x - 24.0f, at.y - 31.2f),
                    glm::vec2(at.x + 24.0f, at.y + 31.2f) };
                if (!inside(box)) {
                    out << " winning tile " << tile->tile()->text() << " at (" << at.x << ", " << at.y
                        << ");";
                }
            }
        }
        return out.str();
    }

    // The tile objects of the winning-hand display, in display order.
    static std::vector<std::shared_ptr<kren::battle::HaiObject>> agariTiles(const Result& result)
    {
        std::vector<std::shared_ptr<kren::battle::HaiObject>> tiles;
        for (std::uint32_t i = 0; i < result.childCount(); ++i) {
            const auto hand = std::dynamic_pointer_cast<kren::battle::AgariHand>(result.getChild(i));
            for (std::uint32_t j = 0; hand && j < hand->childCount(); ++j) {
                if (auto tile = std::dynamic_pointer_cast<kren::battle::HaiObject>(hand->getChild(j))) {
                    tiles.push_back(std::move(tile));
                }
            }
        }
        return tiles;
    }

    // The wall index of a tile object of the wall; -1 for any other.
    static std::int32_t wallIndexOf(
        const kren::battle::HaiManager& tiles, const kren::battle::HaiObject* object)
    {
        for (std::int32_t i = 0; i < tiles.totalTiles(); ++i) {
            if (tiles.wallTile(i).get() == object) {
                return i;
            }
        }
        return -1;
    }

    // The local hand as the table shows it, once every tile has come to rest: its tiles in order
    // and, for each tile, whether it stands in its own slot ("ok", else where it stands). A drawn
    // tile stands a little apart in the last slot.
    std::string restingHand()
    {
        std::string shown;
        onFrameUntil(
            [&] {
                const auto sight = battle();
                const auto player = sight ? sight->getPlayer(sight->localSeat()) : nullptr;
                if (!player) {
                    return false;
                }
                const auto& hand = player->handObjects();
                std::string places = "ok";
                for (std::size_t i = 0; i < hand.size(); ++i) {
                    const auto index = static_cast<std::int32_t>(i);
                    const glm::vec3 slot
                        = player->handLocator(index, player->handTileAngle(hand[i]->tile())).getPosition();
                    const glm::vec3 at = hand[i]->locator().getPosition();
                    const bool inSlot = glm::length(at - slot) < 0.01f
                        || (i + 1 == hand.size()
                            && glm::length(at - slot - glm::vec3(0.2f, 0.0f, 0.0f)) < 0.01f);
                    if (!inSlot) {
                        places = "tile " + std::to_string(i) + " (" + std::string(hand[i]->tile()->text())
                            + ") stands at x " + std::to_string(at.x) + ", its slot is at x "
                            + std::to_string(slot.x);
                    }
                }
                shown = tilesText(hand) + " " + places;
                return places == "ok";
            },
            seconds(30));
        return shown;
    }

    // Waits for the result panel of that kind with the prompt's confirmation open, every row
    // entered; answers the rows as the screen shows them.
    std::vector<std::string> waitForResult(std::int32_t kind, std::int32_t readyPrompt, std::size_t rows)
    {
        std::vector<std::string> shown;
        EXPECT_TRUE(onFrameUntil([&] {
            const auto sight = battle();
            const auto ui = sight ? sight->battleUi() : nullptr;
            if (!ui || !ui->result() || ui->result()->kind() != kind || ui->result()->rows().size() != rows
                || (readyPrompt != 0
                    && (sight->holdsScores() || m_client->pendingPrompt().number() != readyPrompt
                        || (ui->flags() & BattleUi::confirmOpenFlag) == 0))) {
                return false;
            }
            for (const auto& row : ui->result()->rows()) {
                if (!row->row || row->row->currentAnimationId() == BattleUi::clipAppear) {
                    return false;
                }
            }
            if (readyPrompt != 0) {
                const auto panel = ui->findObject(confirmPanelObject);
                if (!panel || panel->currentAnimationId() != BattleUi::clipShown) {
                    return false;
                }
            }
            shown.clear();
            for (const auto& row : ui->result()->rows()) {
                shown.push_back(rowText(*row, kind == Result::kindGameEnd));
            }
            return true;
        })) << m_peer->errors()
            << tableState();
        return shown;
    }

    // Runs a check of the scene on the frame thread.
    void onFrame(const std::function<void(BattleSight&)>& check)
    {
        ASSERT_TRUE(onFrameUntil([&] {
            if (const auto sight = battle()) {
                check(*sight);
                return true;
            }
            return false;
        }));
    }

    // Grabs and checks a frame: real pixels, every element inside the frame. Saving it (keep) is
    // left to the caller: a result's confirmation runs out on its own, so the click goes first.
    Picture look(const std::string& name)
    {
        std::string outside;
        onFrame([&](BattleSight&) { outside = outsideFrame(); });
        EXPECT_EQ(outside, "") << "in " << name;
        Picture picture = grab();
        EXPECT_FALSE(picture.empty());
        EXPECT_EQ(picture.width, 1280);
        EXPECT_EQ(picture.height, 720);
        EXPECT_GT(picture.distinctColours(), 200u);
        EXPECT_LT(picture.darkShare(), 0.6);
        return picture;
    }

    // Grabs, checks and saves a frame.
    Picture shoot(const std::string& name)
    {
        Picture picture = look(name);
        keep(picture, name);
        return picture;
    }

    // Closes the connection and waits for the peer's verdict; what must have left the screen has.
    void finish()
    {
        ASSERT_TRUE(onFrameUntil(
            [&] {
                return std::all_of(m_left.begin(), m_left.end(),
                    [](const auto& object) { return !object || object->isDetached(); });
            },
            // Generous: the leaving clips play frame by frame, and a loaded machine draws few frames.
            seconds(30)))
            << "a pressed button or a confirmed panel stays drawn";
        ASSERT_TRUE(onFrameUntil([&] {
            m_client->closeConnection();
            return true;
        }));
        EXPECT_TRUE(m_peer->finished(seconds(30))) << m_peer->errors() << tableState();
    }

    // What must leave the screen once pressed: the pressed buttons' elements and each confirmed panel.
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> m_left;
    std::shared_ptr<GameUnderTest> m_context;
    std::shared_ptr<Client> m_client;
    std::unique_ptr<qvtest::SecurePeer> m_peer;
    kren::platform::wx::MainFrame* m_frame = nullptr;

    // --- the games, each against its own script: whole, or only up to a point, for the sanitized
    // builds, where a whole game takes the better part of a minute.
    // What a game plays: all of it, or the part each game names.
    enum class Played { whole, part };
    // Two hands: pon, chi and a tsumo win, then riichi and ron with two ura-dora, then the final
    // standings. The part is the first hand's calls, up to the discard after the chi.
    void playTwoHands(Played played = Played::whole)
    {
        startGame("whole_game.peer", played == Played::whole ? "" : "send 11 sutehai? tsumo");
        if (HasFatalFailure()) {
            return;
        }

        // --- hand 1: the deal stands in the hand's own slots, the wall broke where the dice said.
        waitForButton(buttonPon);
        EXPECT_EQ(restingHand(), "3m5m6m4p5p6p5s5s7s8s9s1z1z ok");
        onFrame([&](BattleSight& sight) {
            const auto& tiles = *sight.getBattleScene()->tiles();
            EXPECT_EQ(tiles.wallBreak(), 14);
            // A0 was dealt wall tiles 14 to 26, B0 27 to 39.
            std::set<std::int32_t> dealt;
            for (const auto& object : sight.getPlayer(sight.localSeat())->handObjects()) {
                dealt.insert(wallIndexOf(tiles, object.get()));
            }
            std::set<std::int32_t> expected;
            for (std::int32_t i = 27; i <= 39; ++i) {
                expected.insert(i);
            }
            EXPECT_EQ(dealt, expected);
            // The dora indicator, face up, is wall tile 8.
            const auto indicator = tiles.wallTile(8);
            ASSERT_TRUE(indicator);
            EXPECT_EQ(indicator->tile()->text(), "1z");
            EXPECT_NE(indicator->marks() & kren::battle::HaiObject::faceUpMark, 0u);
            const auto label = sight.battleUi()->findObject(roundLabelObject);
            EXPECT_EQ(textOf(label, roundLabelObject), "東一局");
            EXPECT_FALSE(sight.battleUi()->findObject(cameraPanelObject)->isVisible());
        });
        shoot("hand-1-table");
        // Pon through its button, then 5s by a click on its tile.
        clickButton(buttonPon);
        waitForPrompt(7);
        clickTile("5s");
        // Chi on A0's 4m: two sets are possible, the click on 3m picks 3m5m.
        waitForPrompt(8);
        clickButton(buttonChi);
        ASSERT_TRUE(onFrameUntil([&] {
            return battle()->getPlayer(battle()->localSeat())->callSelection() != nullptr;
        })) << "the chi button opened no pick";
        clickTile("3m");
        waitForPrompt(10);
        onFrame([&](BattleSight& sight) {
            const auto& melds = sight.getPlayer(sight.localSeat())->melds();
            ASSERT_EQ(melds.size(), 2u);
            // The called tile lies first: it came from the left.
            EXPECT_EQ(tilesText(melds[1]->objects()), "4m3m5m");
            EXPECT_EQ(melds[1]->sidewaysIndex(), 0);
        });
        clickTile("6m");
        if (played == Played::part) {
            finish();
            return;
        }
        // The draw of 5s wins through the tsumo button.
        waitForPrompt(11);
        EXPECT_EQ(restingHand(), "4p5p6p5s7s8s9s5s ok");
        clickButton(buttonTsumo);
        EXPECT_EQ(waitForResult(Result::kindWin, 18, 4),
            (std::vector<std::string> {
                "北家 Kaede +1100", "西家 Ayame -300", "東家 Chika -500", "南家 Daigo -300" }));
        onFrame([&](BattleSight& sight) {
            // The hand that won, the drawn tile apart, then the chi and the pon.
            EXPECT_EQ(tilesText(agariTiles(*sight.battleUi()->result())), "4p5p6p5s7s8s9s5s4m3m5m1z1z1z");
        });
        const Picture firstResult = look("hand-1-result");
        clickConfirmation(18);
        keep(firstResult, "hand-1-result");

        // --- hand 2: riichi with 9m, the draw goes by itself, ron on C0's 9s with two ura-dora.
        waitForPrompt(23);
        onFrame([&](BattleSight& sight) {
            EXPECT_EQ(sight.getBattleScene()->tiles()->wallBreak(), 124);
            EXPECT_EQ(textOf(sight.battleUi()->findObject(roundLabelObject), roundLabelObject), "東二局");
        });
        EXPECT_EQ(restingHand(), "1m2m3m5m9m4p5p6p2s3s4s7s8s5m ok");
        clickButton(buttonRiichi);
        ASSERT_TRUE(onFrameUntil([&] { return battle()->battleUi()->isRiichiToggleOn(); }))
            << "the riichi button did not switch on";
        clickTile("9m");
        waitForPrompt(27);
        clickButton(buttonRon);
        EXPECT_EQ(waitForResult(Result::kindWin, 33, 2),
            (std::vector<std::string> { "西家 Kaede +8700", "北家 Chika -7700" }));
        onFrame([&](BattleSight& sight) {
            const auto tiles = agariTiles(*sight.battleUi()->result());
            EXPECT_EQ(tilesText(tiles), "1m2m3m5m5m4p5p6p2s3s4s7s8s9s");
            // The ura-dora indicator 4m turned up under the dora indicator (wall tile 118); the pair
            // of 5m is drawn as dora.
            const auto& wall = *sight.getBattleScene()->tiles();
            ASSERT_TRUE(wall.wallTile(119));
            EXPECT_EQ(wall.wallTile(119)->tile()->text(), "4m");
            EXPECT_EQ(wall.wallTile(118)->tile()->text(), "2p");
            for (const auto& tile : tiles) {
                const glm::vec4 expected
                    = tile->tile()->text() == "5m" ? glm::vec4(1.0f, 0.7f, 0.7f, 1.0f) : glm::vec4(1.0f);
                EXPECT_LT(glm::length(tile->colour() - expected), 1e-4f) << tile->tile()->text();
            }
        });
        const Picture secondResult = look("hand-2-result");
        clickConfirmation(33);
        keep(secondResult, "hand-2-result");

        // --- the final standings, in their order, with points and final points.
        EXPECT_EQ(waitForResult(Result::kindGameEnd, 0, 4),
            (std::vector<std::string> {
                "1位 Kaede 33800< G> +28<.8 p>",
                "2位 Ayame 24700< G> +9<.7 p>",
                "3位 Daigo 24700< G> -10<.3 p>",
                "4位 Chika 16800< G> -28<.2 p>",
            }));
        shoot("final-standings");
        finish();
    }

    // One hand another seat wins on the local player's discard, then the final standings.
    // The hand the local player loses, then the final standings. The first part is the lost hand
    // with its result.
    void playALostHand(Played played = Played::whole)
    {
        startGame("whole_game_loss.peer", played == Played::whole ? "" : "# --- the end of the game");
        if (HasFatalFailure()) {
            return;
        }
        // A0's 7p goes by (cancel), B0 discards 3s and D0 wins on it.
        waitForPrompt(5);
        clickButton(buttonCancel);
        waitForPrompt(6);
        EXPECT_EQ(restingHand(), "1m2m3m4m5m6m9m9m7p7p3s4s2z8s ok");
        clickTile("3s");
        EXPECT_EQ(waitForResult(Result::kindWin, 11, 2),
            (std::vector<std::string> { "北家 Daigo +2600", "南家 Kaede -2600" }));
        onFrame([&](BattleSight& sight) {
            // D0's hand as it was shown, then the tile it won on; the local hand is not touched.
            EXPECT_EQ(tilesText(agariTiles(*sight.battleUi()->result())), "1p2p3p4p5p6p7p8p9p1s2s5s5s3s");
            EXPECT_EQ(
                tilesText(sight.getPlayer(sight.localSeat())->handObjects()), "1m2m3m4m5m6m9m9m7p7p4s8s2z");
        });
        const Picture lostResult = look("lost-hand-result");
        clickConfirmation(11);
        keep(lostResult, "lost-hand-result");
        if (played == Played::part) {
            finish();
            return;
        }

        EXPECT_EQ(waitForResult(Result::kindGameEnd, 0, 4),
            (std::vector<std::string> {
                "1位 Daigo 27600< G> +22<.6 p>",
                "2位 Ayame 25000< G> +10<.0 p>",
                "3位 Chika 25000< G> -10<.0 p>",
                "4位 Kaede 22400< G> -22<.6 p>",
            }));
        shoot("final-standings");
        finish();
    }

    // A closed quad and an added one with their replacement tiles and indicators, then an exhaustive
    // draw answered tenpai and the final standings. The part ends with the discard after the closed
    // quad.
    void playQuads(Played played = Played::whole)
    {
        startGame("whole_game_quads.peer", played == Played::whole ? "" : "send 12 sutehai? kakan");
        if (HasFatalFailure()) {
            return;
        }
        waitForPrompt(5);
        EXPECT_EQ(restingHand(), "2m3m4m5p5p5p9p6s7s8s1z1z3z ok");
        clickButton(buttonPon);
        waitForPrompt(7);
        clickTile("9p");
        // The fourth 5p: a closed quad through the kan button, its replacement tile from the dead wall
        // (wall tile 12) and the next indicator (wall tile 6).
        waitForPrompt(8);
        clickButton(buttonKan);
        waitForPrompt(11);
        EXPECT_EQ(restingHand(), "2m3m4m6s7s8s3z8s ok");
        onFrame([&](BattleSight& sight) {
            const auto& wall = *sight.getBattleScene()->tiles();
            const auto player = sight.getPlayer(sight.localSeat());
            EXPECT_EQ(wallIndexOf(wall, player->handObjects().back().get()), 12);
            EXPECT_EQ(wall.wallTile(6)->tile()->text(), "7m");
            EXPECT_NE(wall.wallTile(6)->marks() & kren::battle::HaiObject::faceUpMark, 0u);
            ASSERT_EQ(player->melds().size(), 2u);
            EXPECT_EQ(tilesText(player->melds()[1]->objects()), "5p5p5p5p");
            EXPECT_EQ(player->melds()[1]->sidewaysIndex(), 3);
        });
        shoot("closed-quad");
        clickTile("3z");
        if (played == Played::part) {
            finish();
            return;
        }
        // The fourth east wind joins the pon; the next replacement tile (wall tile 13) and indicator (4).
        waitForPrompt(12);
        clickButton(buttonKan);
        waitForPrompt(15);
        EXPECT_EQ(restingHand(), "2m3m4m6s7s8s8s9m ok");
        onFrame([&](BattleSight& sight) {
            const auto& wall = *sight.getBattleScene()->tiles();
            const auto player = sight.getPlayer(sight.localSeat());
            EXPECT_EQ(wallIndexOf(wall, player->handObjects().back().get()), 13);
            EXPECT_EQ(wall.wallTile(4)->tile()->text(), "3s");
            EXPECT_NE(wall.wallTile(4)->marks() & kren::battle::HaiObject::faceUpMark, 0u);
            ASSERT_EQ(player->melds().size(), 2u);
            EXPECT_EQ(tilesText(player->melds()[0]->objects()), "1z1z1z1z");
        });
        shoot("added-quad");
        clickTile("9m");
        // The wall runs out: tenpai through its button.
        waitForPrompt(16);
        clickButton(buttonTenpai);
        EXPECT_EQ(waitForResult(Result::kindDraw, 26, 4),
            (std::vector<std::string> {
                "北家 Kaede +3000", "西家 Ayame -1000", "東家 Chika -1000", "南家 Daigo -1000" }));
        const Picture drawResult = look("draw-result");
        clickConfirmation(26);
        keep(drawResult, "draw-result");
        EXPECT_EQ(waitForResult(Result::kindGameEnd, 0, 4),
            (std::vector<std::string> {
                "1位 Kaede 28000< G> +23<.0 p>",
                "2位 Ayame 24000< G> +9<.0 p>",
                "3位 Chika 24000< G> -11<.0 p>",
                "4位 Daigo 24000< G> -21<.0 p>",
            }));
        shoot("final-standings");
        finish();
    }
};

} // namespace krentest::wholegame
