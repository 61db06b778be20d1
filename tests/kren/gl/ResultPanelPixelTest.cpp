// The result panels of the battle UI on the display's driver, from the content pack the build
// compiled, with the game's text tables and font and the real client: a won hand with its yaku and
// point rows, and the final standings with their buttons and the level panel, each drawn into a
// 1280 x 720 target. Each panel covers its own area with its flat art and its texts, the two frames
// differ, and what a removed panel showed is gone from the table.

#include "../../zek/gl/RenderGlContext.h"
#include "../../zek/support/SettleResources.h"
#include "../battle/BattleUiFixture.h"
#include "../support/ClientFixture.h"
#include "GlRequirement.h"
#include "WaitFor.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/resource/ResourceManager.h"
#include "kren/battle/Player.h"
#include "kren/battle/Result.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/Event.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/render/Renderer.h"
#include "kren/resource/ResourcePaths.h"
#include "tov/Command.h"
#include "tov/mj/Tile.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <set>
#include <vector>

namespace {

constexpr int width = 1280;
constexpr int height = 720;
using Picture = std::vector<std::array<std::uint8_t, 4>>;

// The game's own text manager over the pack's tables and font, and the real client.
class PackTextContext : public krentest::WithRealClient<krentest::TestContext> {
public:
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return kren::framework::Context::createTextManager();
    }
};

// A rectangle of the target, in pixels from the lower left as the UI places them.
struct Area {
    int x0, y0, x1, y1;
};

class ResultPanelsGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());
        m_context = std::make_shared<PackTextContext>();
        m_context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        m_context->initialize();
        m_renderer = std::make_unique<kren::render::Renderer>(m_context);
        ASSERT_TRUE(m_renderer->isReady());
        m_host = std::make_shared<krentest::FakeBattleHost>(m_context);
        const char* winds[] = { "1z", "2z", "3z", "4z" };
        for (int seat = 0; seat < 4; ++seat) {
            auto player = std::make_shared<kren::battle::Player>(m_host, seat);
            player->setName("player " + std::to_string(seat + 1));
            player->setSeatWind(tov::mj::parseTile(winds[seat]));
            player->setFinalRank(seat + 1);
            player->setPoints(tov::Bignum(40000 - 10000 * seat));
            player->extraPoints(1) = tov::Bignum(30000 - 20000 * seat);
            player->setUserId(static_cast<std::uint32_t>(10 + seat));
            player->setAccountKind("user");
            player->setLevel(25);
            static_cast<krentest::FakeBattleSight&>(*m_host).players[seat] = player;
        }
        m_manager = std::make_shared<kren::ui::UiManager>(m_context);
        m_level = std::make_shared<kren::battle::BattleUi>(m_manager, m_host);
        m_host->ui = m_level;
        m_level->load(std::string(kren::resource::ui::battle2dLevel));
        ASSERT_TRUE(settle());
        m_level->setup();
        m_target = std::make_shared<zek::render::RenderTarget>();
        m_target->setColorBuffer(std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgba8), 0);
        m_target->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
        m_camera = std::make_shared<zek::camera::OrthoCamera>();
        m_camera->setViewport({ 0, 0, width, height });
        m_camera->setNearPlane(-100.0f);
        m_camera->setFarPlane(100.0f);
        m_camera->update();
    }
    void TearDown() override
    {
        if (m_level) {
            m_level->closeLevel();
        }
        m_level.reset();
        m_manager.reset();
        m_host.reset();
        m_target.reset();
        if (m_context && m_context->hasResourceManager() && m_renderer) {
            m_context->getResourceManager().collectGarbage();
        }
        m_renderer.reset();
        if (m_context) {
            m_context->finalize();
        }
    }

    bool settle()
    {
        return zektest::settleResources(
            m_context->getResourceManager(), m_context, *m_renderer, std::chrono::seconds(60));
    }

    // Every object's entry ends, as a second of frames would end it.
    void settleClips()
    {
        for (int frame = 0; frame < 2; ++frame) {
            m_manager->forEachChild([](zek::framework::Component& child) {
                if (auto* object = dynamic_cast<zek::cluster::ClusterObject*>(&child)) {
                    object->advance(zek::util::Duration::fromSeconds(1.0));
                }
            });
        }
    }

    Picture draw()
    {
        m_renderer->beginFrame({ 0, 0, width, height });
        m_renderer->pushRenderTarget(m_target, { width, height });
        m_renderer->pushCamera(m_camera);
        m_renderer->clear({ 0, 0, 0, 1 }, true);
        m_manager->render(*m_renderer, zek::render::RenderParam());
        Picture pixels(static_cast<std::size_t>(width) * height);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_renderer->popCamera();
        m_renderer->popRenderTarget();
        m_renderer->endFrame();
        return pixels;
    }

    static const std::array<std::uint8_t, 4>& at(const Picture& picture, int x, int y)
    {
        return picture[static_cast<std::size_t>(y) * width + x];
    }
    // Pixels of the area that differ from the other picture.
    static std::size_t changed(const Picture& a, const Picture& b, const Area& area)
    {
        std::size_t count = 0;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                count += at(a, x, y) != at(b, x, y);
            }
        }
        return count;
    }
    // Near-white pixels of the area: the glyphs of its texts.
    static std::size_t bright(const Picture& picture, const Area& area)
    {
        std::size_t count = 0;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                const auto& p = at(picture, x, y);
                count += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        }
        return count;
    }
    static std::size_t colours(const Picture& picture, const Area& area)
    {
        std::set<std::uint32_t> seen;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                const auto& p = at(picture, x, y);
                seen.insert(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16);
            }
        }
        return seen.size();
    }
    std::shared_ptr<kren::battle::Player> player(int seat)
    {
        return static_cast<krentest::FakeBattleSight&>(*m_host).players.at(seat);
    }

    qvtest::RenderGlContext m_gl;
    std::shared_ptr<PackTextContext> m_context;
    std::unique_ptr<kren::render::Renderer> m_renderer;
    std::shared_ptr<krentest::FakeBattleHost> m_host;
    std::shared_ptr<kren::ui::UiManager> m_manager;
    std::shared_ptr<kren::battle::BattleUi> m_level;
    std::shared_ptr<zek::render::RenderTarget> m_target;
    std::shared_ptr<zek::camera::OrthoCamera> m_camera;
};

// The panels' places in the target (the level's middle at 640, 360): the win panel's header line,
// its yaku list, its rows; the standings' rows and the area around the rows.
constexpr Area winHeader { 310, 586, 970, 630 };
constexpr Area yakuList { 170, 240, 570, 540 };
constexpr Area winRows { 610, 285, 1090, 548 };
constexpr Area standingsRows { 320, 348, 800, 608 };
constexpr Area wholePanel { 140, 230, 1140, 700 };
constexpr Area buttonRow { 180, 246, 1000, 294 };
constexpr Area levelPanel { 220, 80, 1060, 180 };

TEST_F(ResultPanelsGl, AHandResultAndTheStandingsDrawTheirPanelsAndTexts)
{
    settleClips();
    const Picture table = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    tov::Command win;
    for (const char* arg : { "A0", "8000", "40", "riichi", "1", "tsumo", "1", "pinfu", "1", "dora", "2" }) {
        win.addArg(arg);
    }
    m_level->showWinResult(win);
    for (int seat = 0; seat < 4; ++seat) {
        player(seat)->addPoints(tov::Bignum(seat == 0 ? 8000 : -2000));
    }
    ASSERT_TRUE(m_level->result());
    ASSERT_EQ(m_level->result()->rows().size(), 4u);
    settleClips();
    const Picture hand = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(changed(hand, table, wholePanel), 300000u) << "the panel covers its area";
    EXPECT_GT(bright(hand, winHeader), 150u) << "the header line is written";
    EXPECT_GT(bright(hand, yakuList), 150u) << "the yaku rows are written in their list";
    EXPECT_GT(bright(hand, winRows), 400u) << "the point rows are written";
    EXPECT_GT(colours(hand, winHeader), 20u) << "glyph edges, not flat boxes";
    // The hand ends: nothing of the panel stays on the table, its yaku rows neither.
    m_level->removeResult();
    settleClips();
    EXPECT_LT(changed(draw(), table, wholePanel), 2000u) << "the table after the hand shows none of it";

    // The own user of a private game in an area that shows level progress: the standings offer the
    // shop, the game record, the next game and follows, and count the own level points.
    const auto client = m_context->realClient;
    ASSERT_TRUE(client);
    m_context->web->playerId = 10;
    for (int seat = 0; seat < 4; ++seat) {
        auto user = std::make_shared<kren::client::UserInfo>(static_cast<std::uint32_t>(10 + seat));
        user->type = "user";
        user->setLevel(25);
        user->followMax = 10;
        user->freeStone = 12;
        client->storeUserInfo(user, { 1, 0, 0 });
    }
    client->requestSetGame(1, "S-1", 11);
    m_level->showFinalResult({ player(0), player(1), player(2), player(3) });
    ASSERT_EQ(m_level->result()->rows().size(), 4u);
    auto refreshed = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refreshed->user = client->getOwnUser();
    m_level->result()->onEvent(refreshed);
    kren::event::FinishGameEvent::Results results;
    results[10] = { 10, { 25, 25, 100, 103 } };
    m_level->dispatchEvent(std::make_shared<kren::event::FinishGameEvent>(results));
    settleClips();
    const Picture standings = draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(changed(standings, table, wholePanel), 300000u);
    EXPECT_GT(bright(standings, standingsRows), 400u) << "ranks, names and points are written";
    EXPECT_GT(changed(standings, hand, wholePanel), 20000u) << "the standings are not the hand result";
    EXPECT_LT(bright(standings, yakuList), bright(hand, yakuList)) << "no yaku list on the standings";
    EXPECT_GT(changed(standings, hand, buttonRow), 20000u) << "the shop, record and next-game buttons";
    EXPECT_GT(bright(standings, buttonRow), 300u);
    EXPECT_GT(changed(standings, table, levelPanel), 20000u) << "the level panel";
    EXPECT_GT(bright(standings, levelPanel), 150u);

    // Gone before its count ends, the standings take the level panel and its skip area along (the
    // next-game button stays for the next battle of the set to take).
    m_level->removeResult();
    settleClips();
    EXPECT_LT(changed(draw(), table, levelPanel), 2000u);
}

} // namespace
