// A whole game as the program plays it: the game context with its central client over the secure
// game-server socket, the main frame and its canvas running the frame loop on the display, the
// content pack the build compiled, against the scripted game server on loopback
// (whole_game.peer). The client logs in, the "battle" message takes it to the table, and it
// follows two hands to the final standings. The local player's answers are the client's own: the
// automatic-win toggle, a call prompt's time-out, the discard in riichi, the BATTLE_TENPAI setting,
// the battle UI's buttons for the pon, the riichi and the results, a click on a tile through the
// window's mouse handling for the discard after the call, and the tile picked for the riichi. The
// peer checks every answer it expects. Frames of the table, a hand result and the final standings
// are read back from the game's offscreen target, saved as PNG files in the test's output folder
// (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder) and checked as pictures that are not
// blank and differ from each other.
//
// The process's application makes its context once, so this test needs a process of its own (as
// ctest runs every test); in a run of the program with other tests it is skipped.

#include "../net/SecurePeer.h"
#include "../support/ClientFixture.h"
#include "KrenWxEnvironment.h"
#include "TempDir.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/render/RenderTarget.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/BattleUi.h"
#include "kren/battle/HaiObject.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/client/Client.h"
#include "kren/client/GameContext.h"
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using kren::battle::BattleSight;
using kren::battle::BattleUi;
using kren::battle::Result;
using kren::client::Client;

[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

constexpr std::uint32_t homeKind = 1441314784;
constexpr std::uint32_t buttonPon = 34;
constexpr std::uint32_t buttonRiichi = 28;
constexpr std::uint32_t cameraPanelObject = 1915872793;
constexpr std::uint32_t confirmPanelObject = 982434829;

// Where the home screen will stand: the scene that is current while the client waits for a table.
// The "battle" message it is handed sets the table up and jumps to the battle scene.
class Lobby : public kren::sight::Sight {
public:
    using Sight::Sight;
    std::uint32_t getKind() const override { return homeKind; }
};

// The program's game context; only the web service, a server of its own, is a stand-in that holds
// a signed-in player.
class GameUnderTest : public kren::client::GameContext {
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
const qvtest::TempDir& userHome()
{
    static const qvtest::TempDir home;
    return home;
}

std::string readFile(const std::filesystem::path& path)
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
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            colours.insert(static_cast<std::uint32_t>(rgb[i]) | rgb[i + 1] << 8 | rgb[i + 2] << 16);
        }
        return colours.size();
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

// The test's output folder: QV_TEST_OUTPUT_DIR when set, else one below the build folder.
std::filesystem::path outputFolder()
{
    const char* given = std::getenv("QV_TEST_OUTPUT_DIR");
    std::filesystem::path folder = given != nullptr && *given != '\0'
        ? std::filesystem::path(given)
        : std::filesystem::path(QV_BINARY_DIR) / "test-output";
    folder /= "WholeGame";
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

    // The middle of the design-frame points (y up) that the player's hand hit test takes for the
    // tile; (-1, -1) when none does. Frame thread; the hover it leaves is cleared.
    static glm::ivec2 designPointOf(kren::battle::Player& player, const tov::mj::Tile* tile)
    {
        const auto& hand = player.handObjects();
        long sumX = 0;
        long sumY = 0;
        long hits = 0;
        for (int y = 0; y < 720; y += 4) {
            for (int x = 0; x < 1280; x += 4) {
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

    std::shared_ptr<GameUnderTest> m_context;
    std::shared_ptr<Client> m_client;
    std::unique_ptr<qvtest::SecurePeer> m_peer;
    kren::platform::wx::MainFrame* m_frame = nullptr;
};

TEST_F(WholeGame, TwoHandsFromTheLoginToTheFinalStandings)
{
    const auto& settings = kren::server::ServerSettings::defaults();
    const std::string script
        = readFile(std::filesystem::path(QV_SOURCE_DIR) / "tests/kren/gl/whole_game.peer");
    ASSERT_NE(script.find("gameend"), std::string::npos) << "the game's script is missing";
    m_peer = std::make_unique<qvtest::SecurePeer>(qvtest::SecurePeer::header(settings) + script);
    auto& peer = *m_peer;
    ASSERT_NE(peer.port(), 0) << peer.errors();

    // Player 17, a member, signed in to the web service; the answers the settings decide.
    auto& option = m_context->getOption();
    option.battleToggle1 = 2; // the automatic win, locked on
    option.battleTenpai = 1; // tenpai at an exhaustive draw
    m_context->web->playerId = 17;
    m_context->web->key = qvtest::securePeerKey().publicPem;
    m_client->addresses().gameServerHost = "127.0.0.1";
    m_client->addresses().gameServerPort = peer.port();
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
        << peer.errors();
    lobby.reset();

    // What must leave the screen once pressed: the pon's elements and each confirmed panel.
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> left;
    std::shared_ptr<zek::cluster::ClusterObject> cameraPanel;
    // The "battle" message takes the client to the table; it follows the deal to B0's pon prompt.
    ASSERT_TRUE(onFrameUntil([&] {
        const auto sight = battle();
        const auto ui = sight ? sight->battleUi() : nullptr;
        if (!ui) {
            return false;
        }
        // Once the button has entered: its element of the table layout in use (0) shows.
        const auto buttons = ui->pressButton(buttonPon, false);
        cameraPanel = ui->findObject(cameraPanelObject);
        return !m_context->isChangingSight() && !buttons.empty() && buttons.front()->element(0)
            && buttons.front()->element(0)->currentAnimationId() == BattleUi::clipShown;
    })) << peer.errors()
        << tableState();
    // The camera and stamp panel stays closed, drawing nothing over the table.
    ASSERT_TRUE(cameraPanel);
    EXPECT_FALSE(cameraPanel->isVisible());
    EXPECT_TRUE(m_client->hasFlag(Client::kLoggedIn));
    const Picture table = grab();
    ASSERT_FALSE(table.empty());
    keep(table, "table");

    // The pon through its button.
    ASSERT_TRUE(onFrameUntil([&] {
        const auto ui = battle()->battleUi();
        for (const auto& button : ui->pressButton(buttonPon, false)) {
            for (const int layout : { 0, 1, 2 }) {
                left.push_back(button->element(layout));
            }
            ui->onButton(button);
        }
        return true;
    }));
    // After the call 1m goes by a click on its tile, through the window's mouse handling.
    glm::ivec2 onTile { -1, -1 };
    ASSERT_TRUE(onFrameUntil([&] {
        const auto sight = battle();
        if (m_client->pendingPrompt().number() != 7) {
            return false;
        }
        onTile = designPointOf(*sight->getPlayer(sight->localSeat()), tov::mj::parseTile("1m"));
        return true;
    })) << peer.errors()
        << tableState();
    ASSERT_GE(onTile.x, 0) << "no point of the design frame hits 1m";
    click(onTile);
    // The call prompt on A0's 4m runs out, the draw wins by itself; the result of the hand stays
    // until its confirmation.
    Picture handResult;
    std::vector<int> pointRowSeats;
    ASSERT_TRUE(onFrameUntil([&] {
        const auto sight = battle();
        const auto ui = sight ? sight->battleUi() : nullptr;
        if (!ui || !ui->result() || ui->result()->kind() != Result::kindWin || sight->holdsScores()
            || m_client->pendingPrompt().number() != 16 || (ui->flags() & BattleUi::confirmOpenFlag) == 0) {
            return false;
        }
        for (const auto& row : ui->result()->rows()) {
            pointRowSeats.push_back(row->seat);
        }
        return true;
    })) << peer.errors()
        << tableState();
    // A row for each "point" of the hand, in their order.
    EXPECT_EQ(pointRowSeats, (std::vector<int> { 1, 0, 2, 3 }));
    handResult = grab();
    ASSERT_FALSE(handResult.empty());
    keep(handResult, "hand-result");
    ASSERT_TRUE(onFrameUntil([&] {
        left.push_back(battle()->battleUi()->findObject(confirmPanelObject));
        battle()->battleUi()->confirmResult();
        return true;
    }));

    // The last hand: riichi through its button and the picked 9m; the draw in riichi and the
    // tenpai answer go by themselves.
    ASSERT_TRUE(onFrameUntil([&] {
        const auto sight = battle();
        const auto ui = sight ? sight->battleUi() : nullptr;
        if (!ui || m_client->pendingPrompt().number() != 21) {
            return false;
        }
        const auto buttons = ui->pressButton(buttonRiichi, false);
        if (buttons.empty()) {
            return false;
        }
        ui->onButton(buttons.front());
        sight->getPlayer(sight->localSeat())->selectTileByTile(tov::mj::parseTile("9m"));
        return true;
    })) << peer.errors()
        << tableState();
    ASSERT_TRUE(onFrameUntil([&] {
        const auto sight = battle();
        const auto ui = sight ? sight->battleUi() : nullptr;
        if (!ui || !ui->result() || ui->result()->kind() != Result::kindDraw
            || m_client->pendingPrompt().number() != 35 || (ui->flags() & BattleUi::confirmOpenFlag) == 0) {
            return false;
        }
        left.push_back(ui->findObject(confirmPanelObject));
        ui->confirmResult();
        return true;
    })) << peer.errors()
        << tableState();

    // The final standings, once every row has entered.
    std::vector<int> finalRowSeats;
    ASSERT_TRUE(onFrameUntil([&] {
        const auto sight = battle();
        const auto ui = sight ? sight->battleUi() : nullptr;
        const auto& result = ui ? ui->result() : nullptr;
        if (!result || result->kind() != Result::kindGameEnd || result->rows().size() != 4) {
            return false;
        }
        for (const auto& row : result->rows()) {
            if (!row->row || row->row->currentAnimationId() == BattleUi::clipAppear) {
                return false;
            }
        }
        for (const auto& row : result->rows()) {
            finalRowSeats.push_back(row->seat);
        }
        return true;
    })) << peer.errors()
        << tableState();
    // One row a player, in the order of the final standings.
    EXPECT_EQ(finalRowSeats, (std::vector<int> { 1, 3, 0, 2 }));
    // The pressed pon and the confirmed panels played out and left the screen.
    ASSERT_TRUE(onFrameUntil(
        [&] {
            return std::all_of(
                left.begin(), left.end(), [](const auto& object) { return object && object->isDetached(); });
        },
        seconds(10)))
        << "a pressed button or a confirmed panel stays drawn";
    const Picture standings = grab();
    ASSERT_FALSE(standings.empty());
    keep(standings, "final-standings");

    ASSERT_TRUE(onFrameUntil([&] {
        m_client->closeConnection();
        return true;
    }));
    EXPECT_TRUE(peer.finished(seconds(30))) << peer.errors() << tableState();

    // Three real frames: not blank, and each unlike the others.
    for (const Picture* picture : std::array<const Picture*, 3> { &table, &handResult, &standings }) {
        EXPECT_EQ(picture->width, 1280);
        EXPECT_EQ(picture->height, 720);
        EXPECT_GT(picture->distinctColours(), 200u);
        EXPECT_LT(picture->darkShare(), 0.6);
    }
    EXPECT_GT(table.differenceFrom(handResult), 0.05);
    EXPECT_GT(handResult.differenceFrom(standings), 0.05);
    EXPECT_GT(table.differenceFrom(standings), 0.05);
}

} // namespace
