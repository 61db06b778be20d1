#pragma once
// The home scene on the display's driver: a game context over the resource pack the build compiled
// (with the game's text tables and font), the real client over the recording web service, the home
// scene as the context makes it, and a 1280 x 720 target the scene's UI manager is drawn into. The
// helpers count what a drawn picture shows in an area and keep it as a PNG in the test's output
// folder (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder).

#include "../../zek/gl/RenderGlContext.h"
#include "../../zek/support/SettleResources.h"
#include "../support/ClientFixture.h"
#include "GlRequirement.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/resource/ResourceManager.h"
#include "kren/client/session/Client.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/home_v2/HomeUi.h"
#include "kren/render/Renderer.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/UiManager.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <wx/image.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace krentest {

class HomeGlContext : public WithRealClient<TestContext> {
public:
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return kren::framework::Context::createTextManager();
    }
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t gameMode) override
    {
        if (kind == SightKind::home) {
            return std::make_shared<kren::home_v2::HomeSight>(std::static_pointer_cast<Context>(self()));
        }
        return TestContext::createSight(kind, gameMode);
    }
    std::shared_ptr<void> createDialogTable() override
    {
        return kren::framework::Context::createDialogTable();
    }
};

class HomeScreenGl : public ::testing::Test {
public:
    static constexpr int width = 1280;
    static constexpr int height = 720;
    using Picture = std::vector<std::array<std::uint8_t, 4>>;
    // A rectangle of the target, in pixels from the lower left as the UI places them.
    struct Area {
        int x0, y0, x1, y1;
    };

protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());
        context = std::make_shared<HomeGlContext>();
        context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        context->initialize();
        context->updateFrame();
        context->setFixedFrameRate(8.0);
        client = context->realClient;
        m_renderer = std::make_unique<kren::render::Renderer>(context);
        ASSERT_TRUE(m_renderer->isReady());
        scene = std::static_pointer_cast<kren::home_v2::HomeSight>(
            context->createSight(kren::framework::Context::SightKind::home, 0));
        scene->create();
        ASSERT_TRUE(settle());
        scene->load();
        ASSERT_TRUE(settle());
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
        if (client) {
            client->shutdown();
        }
        scene.reset();
        m_target.reset();
        if (context && context->hasResourceManager() && m_renderer) {
            context->getResourceManager().collectGarbage();
        }
        m_renderer.reset();
        if (context) {
            context->finalize();
        }
    }

    kren::home_v2::HomeUi& home() { return *scene->homeUi(); }
    void dispatch(std::shared_ptr<zek::event::Event> event) { scene->dispatchEvent(std::move(event)); }
    // Whole frames of the scene: its timers, the clips of its objects and the home UI's update.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            context->updateFrame();
            scene->update(context);
        }
    }
    bool settle()
    {
        return zektest::settleResources(
            context->getResourceManager(), context, *m_renderer, std::chrono::seconds(60));
    }

    Picture draw()
    {
        m_renderer->beginFrame({ 0, 0, width, height });
        m_renderer->pushRenderTarget(m_target, { width, height });
        m_renderer->pushCamera(m_camera);
        m_renderer->clear({ 0, 0, 0, 1 }, true);
        scene->getUiManager()->render(*m_renderer, zek::render::RenderParam());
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

    void keep(const Picture& picture, const std::string& name)
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        const char* given = std::getenv("QV_TEST_OUTPUT_DIR");
        std::filesystem::path folder = given != nullptr && *given != '\0'
            ? std::filesystem::path(given)
            : std::filesystem::path(QV_BINARY_DIR) / "test-output";
        folder /= "HomeScreen";
        std::filesystem::create_directories(folder);
        wxImage image(width, height, false);
        unsigned char* rgb = image.GetData();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto& p = at(picture, x, height - 1 - y);
                std::copy_n(p.data(), 3, rgb + (static_cast<std::size_t>(y) * width + x) * 3);
            }
        }
        const std::filesystem::path path = folder / (name + ".png");
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG)) << path;
        std::cout << "screenshot: " << path.string() << std::endl;
        RecordProperty(name, path.string());
    }

    std::shared_ptr<HomeGlContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<kren::home_v2::HomeSight> scene;

private:
    qvtest::RenderGlContext m_gl;
    std::unique_ptr<kren::render::Renderer> m_renderer;
    std::shared_ptr<zek::render::RenderTarget> m_target;
    std::shared_ptr<zek::camera::OrthoCamera> m_camera;
};

} // namespace krentest
