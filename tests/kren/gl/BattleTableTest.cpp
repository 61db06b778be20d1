// The battle table on the display's driver with the content pack the build compiled: a full
// 136-tile wall, two dice and a riichi stick on the table map, drawn by the 3D scene with its
// shadow pass into a 1280 x 960 target. The picture is not blank, the shadow map holds the
// casters, and the felt darkens where the wall's shadow falls; after the release request the
// scene draws nothing.

#include "../../zek/gl/RenderGlContext.h"
#include "../../zek/support/SettleResources.h"
#include "../battle/BattleFixture.h"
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
#include "kren/battle/AgariHand.h"
#include "kren/battle/DiceManager.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/RichiManager.h"
#include "kren/render/Renderer.h"
#include "kren/vfx/VfxManager.h"
#include "tov/Command.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <set>
#include <vector>

namespace {

constexpr int width = 1280;
constexpr int height = 960;

using Picture = std::vector<std::array<std::uint8_t, 4>>;

class BattleTableGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());
        m_context = std::make_shared<krentest::TestContext>();
        m_context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        m_renderer = std::make_unique<kren::render::Renderer>(m_context);
        ASSERT_TRUE(m_renderer->isReady());
        m_sight = std::make_shared<krentest::FakeBattleSight>(m_context);
        m_sight->game->setRules(std::make_shared<tov::mj::Config>());
        for (int seat = 0; seat < 4; ++seat) {
            m_sight->players[seat] = std::make_shared<kren::battle::Player>(m_sight, seat);
        }
        m_sight->scene = std::make_shared<kren::battle::BattleScene>(m_sight);
        m_sight->scene->buildTable();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(m_sight->scene->isLoaded());
        m_sight->scene->start();
        m_target = std::make_shared<zek::render::RenderTarget>();
        m_target->setColorBuffer(std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgba8), 0);
        m_target->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
    }
    void TearDown() override
    {
        m_target.reset();
        if (m_sight) {
            m_sight->players.clear();
            m_sight->scene.reset();
        }
        m_sight.reset();
        if (m_context && m_context->hasResourceManager() && m_renderer) {
            // Cached GPU resources go while the GL context is current.
            m_context->getResourceManager().collectGarbage();
        }
        m_renderer.reset();
    }

    // Runs the loader's update and upload steps until every request is in.
    bool settle()
    {
        return zektest::settleResources(m_context->getResourceManager(), m_context, *m_renderer,
            std::chrono::seconds(60), [&] { return m_sight->scene->isLoaded(); });
    }

    void setUpHand(bool withWall)
    {
        auto& scene = *m_sight->scene;
        scene.tiles()->resetWall();
        if (!withWall) {
            scene.tiles()->removeAllChildren();
        }
        scene.tiles()->setWallBreak(0, 7);
        tov::Command dice;
        dice.addArg("3");
        dice.addArg("4");
        dice.set("reconnect", "1"); // at rest at once
        scene.dice()->roll(dice);
        scene.richiSticks()->placeStick(0);
    }

    Picture draw()
    {
        m_renderer->beginFrame({ 0, 0, width, height });
        m_renderer->pushRenderTarget(m_target, { width, height });
        m_renderer->clear({ 0, 0, 0, 1 }, true);
        m_drawn = m_sight->scene->render(*m_renderer, zek::render::RenderParam());
        Picture pixels(static_cast<std::size_t>(width) * height);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_renderer->popRenderTarget();
        m_renderer->endFrame();
        return pixels;
    }

    // The alpha channel of the shadow map the last frame drew.
    std::vector<std::uint8_t> shadowCoverage()
    {
        const int size = kren::battle::BattleScene::shadowMapSize;
        m_renderer->pushRenderTarget(m_sight->scene->shadowTarget(), { size, size });
        Picture pixels(static_cast<std::size_t>(size) * size);
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_renderer->popRenderTarget();
        std::vector<std::uint8_t> alpha;
        for (const auto& p : pixels) {
            alpha.push_back(p[3]);
        }
        return alpha;
    }

    qvtest::RenderGlContext m_gl;
    std::shared_ptr<krentest::TestContext> m_context;
    std::unique_ptr<kren::render::Renderer> m_renderer;
    std::shared_ptr<krentest::FakeBattleSight> m_sight;
    std::shared_ptr<zek::render::RenderTarget> m_target;
    bool m_drawn = false;
};

TEST_F(BattleTableGl, AFullWallWithDiceAndAStickDrawsWithItsShadow)
{
    setUpHand(true);
    const Picture withWall = draw();
    ASSERT_TRUE(m_drawn);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Not blank: many colours, most of the frame covered by the table.
    std::set<std::uint32_t> colours;
    std::size_t black = 0;
    for (const auto& p : withWall) {
        colours.insert(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16);
        black += p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    EXPECT_GT(colours.size(), 50u);
    EXPECT_LT(black, withWall.size() / 4);

    // The shadow map holds the casters and leaves the rest of the table clear.
    const auto coverage = shadowCoverage();
    std::size_t covered = 0;
    for (const std::uint8_t a : coverage) {
        covered += a > 128;
    }
    EXPECT_GT(covered, coverage.size() / 50);
    EXPECT_LT(covered, coverage.size() / 2);

    // The same table without the wall: felt that the wall's shadow darkened comes back lit.
    setUpHand(false);
    const Picture withoutWall = draw();
    std::size_t shadowed = 0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < withWall.size(); ++i) {
        const auto& a = withWall[i];
        const auto& b = withoutWall[i];
        changed += a != b;
        bool darker = b[1] > 40;
        for (int c = 0; c < 3; ++c) {
            darker = darker && a[c] + 4 < b[c] && a[c] * 10 < b[c] * 9;
        }
        shadowed += darker;
    }
    EXPECT_GT(changed, 10000u);
    EXPECT_GT(shadowed, 5000u) << "no felt darkened by the wall's shadow: " << shadowed;
}

TEST_F(BattleTableGl, PortraitsOfTheOtherSeatsStandAtTheirSide)
{
    m_sight->scene->addPortrait(m_sight->players[1]);
    m_sight->scene->addPortrait(m_sight->players[0]);
    const auto view = m_sight->players[1]->portraitView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getId(), 2054619229u);
    const glm::vec3 at = view->locator().getPosition();
    EXPECT_NEAR(at.x, 25.0f, 1e-4f);
    EXPECT_NEAR(at.z, 0.0f, 1e-4f);
    EXPECT_FALSE(m_sight->players[0]->portraitView());
}

TEST_F(BattleTableGl, AfterTheReleaseRequestNothingIsDrawn)
{
    setUpHand(true);
    draw();
    ASSERT_TRUE(m_drawn);
    m_sight->scene->requestRelease();
    EXPECT_FALSE(m_sight->scene->isReleased());
    const Picture released = draw();
    EXPECT_FALSE(m_drawn);
    EXPECT_TRUE(m_sight->scene->isReleased());
    EXPECT_FALSE(m_sight->scene->tiles());
    EXPECT_FALSE(m_sight->scene->shadowTarget());
    EXPECT_EQ(m_sight->scene->childCount(), 0u);
    for (const auto& p : released) {
        ASSERT_EQ(p[0] | p[1] | p[2], 0);
    }
    draw();
    EXPECT_FALSE(m_drawn);
}

} // namespace

namespace {

// The winning hand, drawn with the agari program in the 1280 x 720 design space.
TEST_F(BattleTableGl, TheWinningHandDrawsItsTilesInTheDesignSpace)
{
    auto player = m_sight->players[0];
    std::vector<const tov::mj::Tile*> hand;
    for (const char* tile :
        { "1m", "2m", "3m", "4p", "5p", "6p", "7s", "8s", "9s", "1z", "1z", "2z", "2z" }) {
        hand.push_back(tov::mj::parseTile(tile));
    }
    player->setHandTiles(hand);
    auto shown = std::make_shared<kren::battle::AgariHand>(m_sight, player, tov::mj::parseTile("2z"));
    ASSERT_EQ(shown->childCount(), 14u);

    auto screen = std::make_shared<zek::camera::OrthoCamera>();
    screen->setViewport({ 0, 0, 1280, 720 });
    screen->setNearPlane(-100.0f);
    screen->setFarPlane(100.0f);
    screen->update();
    m_renderer->beginFrame({ 0, 0, 1280, 720 });
    m_renderer->pushRenderTarget(m_target, { 1280, 720 });
    m_renderer->pushCamera(screen);
    m_renderer->clear({ 0, 0, 0, 1 }, true);
    ASSERT_TRUE(shown->render(*m_renderer, zek::render::RenderParam()));
    Picture pixels(static_cast<std::size_t>(1280) * 720);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    m_renderer->popCamera();
    m_renderer->popRenderTarget();
    m_renderer->endFrame();
    auto lit = [&](int x, int y) {
        const auto& p = pixels[static_cast<std::size_t>(y) * 1280 + x];
        return p[0] + p[1] + p[2] > 60;
    };
    // Every tile's middle is drawn (the row from x 300, the middle at y 144 + 31.2), the gap before
    // the winning tile and the space above the row are not.
    for (int i = 0; i < 14; ++i) {
        const int x = 300 + 48 * i + (i == 13 ? 8 : 0) + 24;
        EXPECT_TRUE(lit(x, 175)) << "tile " << i;
    }
    EXPECT_FALSE(lit(300 + 48 * 13 + 4, 175)) << "the gap before the winning tile";
    // Each tile shows its own face: two tiles of one kind look alike, tiles of other kinds do not.
    auto face = [&](int i) {
        std::vector<std::uint8_t> cells;
        const int x0 = 300 + 48 * i + 8;
        for (int y = 150; y < 200; ++y) {
            for (int x = x0; x < x0 + 32; ++x) {
                const auto& p = pixels[static_cast<std::size_t>(y) * 1280 + x];
                cells.insert(cells.end(), { p[0], p[1], p[2] });
            }
        }
        return cells;
    };
    EXPECT_EQ(face(9), face(10)) << "both 1z";
    EXPECT_NE(face(0), face(3)) << "1m and 4p";
    EXPECT_NE(face(0), face(9)) << "1m and 1z";
    EXPECT_NE(face(3), face(6)) << "4p and 7s";
    EXPECT_FALSE(lit(640, 300));
    EXPECT_FALSE(lit(290, 175));
    // Invisible, it draws nothing.
    shown->setVisible(false);
    EXPECT_FALSE(shown->render(*m_renderer, zek::render::RenderParam()));
}

} // namespace

namespace {

// A flash lays its colour over the table at its current alpha.
TEST_F(BattleTableGl, AFlashCoversTheTableAtItsAlpha)
{
    setUpHand(true);
    const Picture plain = draw();
    m_sight->scene->flash({ 1.0f, 1.0f, 1.0f, 0.5f }, 1.0f);
    const Picture flashed = draw();
    // Half white over the table: every sampled pixel moves halfway to white.
    for (std::size_t i = 0; i < plain.size(); i += 9973) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(flashed[i][c], (plain[i][c] + 255) / 2, 3) << i;
        }
    }
}

} // namespace
