// The home screen on the display's driver, from the content pack the build compiled, with the game's
// text tables and font and the real client: the home scene as the context makes it shows the own-user
// panel, the guide, the area buttons and the selected area's panel, and draws them where the level
// places them into a 1280 x 720 target, saved as PNGs in the test's output folder
// (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder).

#include "../../zek/gl/RenderGlContext.h"
#include "../../zek/support/SettleResources.h"
#include "../support/ClientFixture.h"
#include "GlRequirement.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/resource/ResourceManager.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/framework/AreaInfo.h"
#include "kren/home_v2/AreaTable.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/home_v2/HomeUi.h"
#include "kren/render/Renderer.h"
#include "kren/ui/UiManager.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <wx/image.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <vector>

namespace {

constexpr int width = 1280;
constexpr int height = 720;
constexpr uint32_t ownId = 71;
using Picture = std::vector<std::array<std::uint8_t, 4>>;
using kren::home_v2::homeAreaTable;
using kren::home_v2::HomeUi;

// A rectangle of the target in pixels from the lower left; the home level's origin is the middle.
struct Area {
    int x0, y0, x1, y1;
};
Area around(int x, int y, int halfWidth, int halfHeight)
{
    return { 640 + x - halfWidth, 360 + y - halfHeight, 640 + x + halfWidth, 360 + y + halfHeight };
}

class HomePackContext : public krentest::WithRealClient<krentest::TestContext> {
public:
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return kren::framework::Context::createTextManager();
    }
    std::shared_ptr<void> createDialogTable() override
    {
        return kren::framework::Context::createDialogTable();
    }
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t gameMode) override
    {
        if (kind == SightKind::home) {
            return std::make_shared<kren::home_v2::HomeSight>(std::static_pointer_cast<Context>(self()));
        }
        return TestContext::createSight(kind, gameMode);
    }
};

std::filesystem::path outputFolder()
{
    const char* given = std::getenv("QV_TEST_OUTPUT_DIR");
    std::filesystem::path folder = given != nullptr && *given != '\0'
        ? std::filesystem::path(given)
        : std::filesystem::path(QV_BINARY_DIR) / "test-output";
    folder /= "HomeScreen";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string textOf(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto text = object.findTextMeshObject(mesh);
    return text ? text->text() : "<none>";
}

class HomeScreenGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());
        m_context = std::make_shared<HomePackContext>();
        m_context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        m_context->initialize();
        m_context->updateFrame();
        m_context->web->playerId = ownId;
        m_renderer = std::make_unique<kren::render::Renderer>(m_context);
        ASSERT_TRUE(m_renderer->isReady());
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
        m_scene.reset();
        m_target.reset();
        if (m_context && m_context->hasResourceManager() && m_renderer) {
            m_context->getResourceManager().collectGarbage();
        }
        m_renderer.reset();
        if (m_context) {
            m_context->realClient->shutdown();
            m_context->finalize();
        }
    }

    bool settle()
    {
        return zektest::settleResources(
            m_context->getResourceManager(), m_context, *m_renderer, std::chrono::seconds(60));
    }
    // Every object's clip comes to rest, as a second of frames would.
    void settleClips()
    {
        for (int frame = 0; frame < 2; ++frame) {
            m_scene->getUiManager()->forEachChild([](zek::framework::Component& child) {
                if (auto* object = dynamic_cast<zek::cluster::ClusterObject*>(&child)) {
                    object->advance(zek::util::Duration::fromSeconds(1.0));
                }
            });
        }
    }
    // The home scene as the context makes it, shown for an own user of that kind.
    void showHome(const std::string& type)
    {
        auto user = std::make_shared<kren::client::UserInfo>(ownId);
        user->type = type;
        user->name = "Kai";
        user->money = tov::Bignum(12345);
        user->freeStone = 3;
        user->total.rating = 1523.5;
        m_context->realClient->storeUserInfo(user, { 1, 0, 0 });
        m_scene = std::static_pointer_cast<kren::home_v2::HomeSight>(
            m_context->createSight(kren::framework::Context::SightKind::home, 0));
        m_scene->create();
        ASSERT_TRUE(settle());
        m_scene->load();
        ASSERT_TRUE(settle());
        m_scene->dispatchEvent(std::make_shared<kren::event::LoadUserInfoEvent>(1));
        m_scene->enter();
        m_scene->entered();
        home().updateOwnUser(*m_context->realClient->getOwnUser());
        ASSERT_TRUE(settle());
        settleClips();
    }
    HomeUi& home() { return *m_scene->homeUi(); }
    std::shared_ptr<zek::cluster::ClusterObject> object(uint32_t id) { return home().findObject(id); }

    Picture draw()
    {
        m_renderer->beginFrame({ 0, 0, width, height });
        m_renderer->pushRenderTarget(m_target, { width, height });
        m_renderer->pushCamera(m_camera);
        m_renderer->clear({ 0, 0, 0, 1 }, true);
        m_scene->getUiManager()->render(*m_renderer, zek::render::RenderParam());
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
    // Pixels of the area within 24 of the colour in each channel.
    static std::size_t near(const Picture& picture, const Area& area, std::array<int, 3> colour)
    {
        std::size_t count = 0;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                const auto& p = at(picture, x, y);
                count += std::abs(p[0] - colour[0]) < 24 && std::abs(p[1] - colour[1]) < 24
                    && std::abs(p[2] - colour[2]) < 24;
            }
        }
        return count;
    }
    // Near-white pixels: the glyphs of the texts.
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
    void keep(const Picture& picture, const std::string& name)
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        wxImage image(width, height, false);
        unsigned char* rgb = image.GetData();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto& p = at(picture, x, height - 1 - y);
                std::copy_n(p.data(), 3, rgb + (static_cast<std::size_t>(y) * width + x) * 3);
            }
        }
        const std::filesystem::path path = outputFolder() / (name + ".png");
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG)) << path;
        std::cout << "screenshot: " << path.string() << std::endl;
        RecordProperty(name, path.string());
    }

    qvtest::RenderGlContext m_gl;
    std::shared_ptr<HomePackContext> m_context;
    std::unique_ptr<kren::render::Renderer> m_renderer;
    std::shared_ptr<kren::home_v2::HomeSight> m_scene;
    std::shared_ptr<zek::render::RenderTarget> m_target;
    std::shared_ptr<zek::camera::OrthoCamera> m_camera;
};

TEST_F(HomeScreenGl, TheHomeScreenDrawsTheOwnUserPanelAreasAndStartButtonWhereTheLevelPlacesThem)
{
    showHome("user");
    const Picture shown = draw();
    keep(shown, "home");

    const auto profile = object(0x238c5e6f);
    const auto rating = object(0x79322fc1);
    const auto assets = object(0x0d520c48);
    ASSERT_TRUE(profile && rating && assets);
    EXPECT_EQ(textOf(*profile, 0x789ac33f), "Kai");
    EXPECT_EQ(textOf(*rating, 0x63dd4210), "1524");
    EXPECT_EQ(textOf(*assets, 0x5d8c6be9), "42345<G>");
    EXPECT_EQ(textOf(*assets, 0x68fc2251), "12345<G>");
    EXPECT_EQ(home().getSelectedArea(), 0u);

    // The backdrop fills the screen; the own-user panel sits top left with its name in glyphs.
    EXPECT_GT(near(shown, around(0, -340, 600, 10), { 0x18, 0x24, 0x3a }), 5000u) << "backdrop";
    EXPECT_GT(near(shown, around(-480, 290, 130, 45), { 0x2c, 0x4a, 0x78 }), 10000u) << "own-user panel";
    EXPECT_GT(bright(shown, around(-450, 290, 90, 14)), 20u) << "own name";
    // The start button bottom right, the first area button where area 0 sits, the area panel right.
    EXPECT_GT(near(shown, around(480, -240, 120, 40), { 0xd0, 0x4a, 0x3a }), 10000u) << "start button";
    EXPECT_GT(near(shown, around(-540, 10, 60, 22), { 0x32, 0x50, 0x7a }), 2000u) << "area 0 button";
    EXPECT_GT(near(shown, around(480, 40, 140, 60), { 0x1e, 0x30, 0x50 }), 5000u) << "area panel";
    EXPECT_GT(bright(shown, around(480, 92, 140, 13)), 20u) << "the area's name";
    // Areas of other groups are not drawn: area 7's place holds no button colour.
    EXPECT_EQ(near(shown, around(-390, -60, 60, 22), { 0x32, 0x50, 0x7a }), 0u) << "area 7 hidden";
}

TEST_F(HomeScreenGl, TheAreaPanelDrawsTheSelectedAreasFeeAndItsStoneIcon)
{
    m_context->web->achieved.insert(kren::home_v2::kMilestoneAchievement);
    showHome("user");
    ASSERT_TRUE(home().selectArea(object(homeAreaTable[3].button)));
    settleClips();
    const Picture money = draw();
    keep(money, "area_panel");
    const auto panel = object(0x2d08ecaf);
    ASSERT_TRUE(panel);
    EXPECT_EQ(textOf(*panel, 0x561e5b12), m_context->getText(kren::framework::getAreaInfo(3).nameTextId));
    EXPECT_EQ(textOf(*panel, 0x79558200), "10000<G>");
    EXPECT_EQ(textOf(*panel, 0x76c4f185), "20000<G>");
    EXPECT_EQ(textOf(*panel, 0x5d8c6be9), "20<万><G>");
    // The stone icon (drawn at (506..520, 18..32) of the panel) is off for a money fee.
    const Area icon = around(480 + 33, 40 - 15, 6, 6);
    EXPECT_EQ(near(money, icon, { 0x40, 0xc0, 0xf0 }), 0u);
    EXPECT_GT(bright(money, around(480, 92, 140, 13)), 20u) << "the area's name";
    EXPECT_GT(bright(money, around(540, 40, 60, 10)), 10u) << "the fee";

    // Area 6 takes its fee in stones: the icon is drawn.
    ASSERT_TRUE(home().selectArea(object(homeAreaTable[6].button)));
    settleClips();
    const Picture stones = draw();
    keep(stones, "area_panel_stones");
    EXPECT_EQ(textOf(*panel, 0x76c4f185), "1<個>");
    EXPECT_GT(near(stones, icon, { 0x40, 0xc0, 0xf0 }), 50u);
}

} // namespace
