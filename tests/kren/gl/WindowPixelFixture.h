#pragma once
// What the screen tests of windows and panels share: a game context over the content pack the build
// compiled, with the game's own text tables and font and the real client, drawn on the display's driver
// into a 1280 x 720 target under a pixel-true camera. A test draws what it made (`drawWith`), reads
// the picture back bottom-up, counts pixels of areas and keeps the picture as a PNG in the output
// folder (QV_TEST_OUTPUT_DIR, else test-output/ in the build folder).

#include "../../zek/gl/RenderGlContext.h"
#include "../../zek/support/SettleResources.h"
#include "../support/ClientFixture.h"
#include "GlRequirement.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/framework/ComponentNode.h"
#include "engine/model/TextMeshObject.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/resource/ResourceManager.h"
#include "kren/render/Renderer.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace krentest {

// The game's own text manager over the pack's tables and font, and the real client.
class PackTextContext : public WithRealClient<TestContext> {
public:
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return kren::framework::Context::createTextManager();
    }
};

class WindowPixelFixture : public ::testing::Test {
public:
    static constexpr int width = 1280;
    static constexpr int height = 720;
    using Pixel = std::array<std::uint8_t, 4>;
    using Picture = std::vector<Pixel>;
    // A rectangle of the target, in pixels from the lower left as the UI places them.
    struct Area {
        int x0, y0, x1, y1;
    };

protected:
    // The context on the pack, its renderer, the target and the camera. A derived SetUp calls this
    // first and stops when it skipped or failed.
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());
        m_context = makeContext();
        m_context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        m_context->initialize();
        prepareContext();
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
    // After the derived TearDown dropped what it made on the context.
    void TearDown() override
    {
        m_target.reset();
        if (m_context && m_context->hasResourceManager() && m_renderer) {
            m_context->getResourceManager().collectGarbage();
        }
        m_renderer.reset();
        if (m_context) {
            m_context->finalize();
        }
    }
    // A fixture whose scene needs more of the context (its own sights, dialog table) makes its own.
    virtual std::shared_ptr<PackTextContext> makeContext() { return std::make_shared<PackTextContext>(); }
    // Runs on the initialized context before the renderer is made on it.
    virtual void prepareContext() { }
    bool stopped() const { return IsSkipped() || HasFatalFailure(); }

    bool settle()
    {
        return zektest::settleResources(
            m_context->getResourceManager(), m_context, *m_renderer, std::chrono::seconds(60));
    }
    // Every cluster object of the node ends its entry clip, as a second of frames would end it.
    static void settleClipsOf(zek::framework::ComponentNode& node)
    {
        for (int frame = 0; frame < 2; ++frame) {
            node.forEachChild([](zek::framework::Component& child) {
                if (auto* object = dynamic_cast<zek::cluster::ClusterObject*>(&child)) {
                    object->advance(zek::util::Duration::fromSeconds(1.0));
                }
            });
        }
    }
    // Clears the target, runs `render` with the renderer and reads the picture back.
    Picture drawWith(const std::function<void(zek::render::Renderer&)>& render)
    {
        m_renderer->beginFrame({ 0, 0, width, height });
        m_renderer->pushRenderTarget(m_target, { width, height });
        m_renderer->pushCamera(m_camera);
        m_renderer->clear({ 0, 0, 0, 1 }, true);
        render(*m_renderer);
        Picture pixels(static_cast<std::size_t>(width) * height);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_renderer->popCamera();
        m_renderer->popRenderTarget();
        m_renderer->endFrame();
        return pixels;
    }

    static const Pixel& at(const Picture& picture, int x, int y)
    {
        return picture[static_cast<std::size_t>(y) * width + x];
    }
    static Area whole() { return { 0, 0, width, height }; }
    // Pixels of the area that differ from the other picture.
    static std::size_t changed(const Picture& a, const Picture& b, const Area& area)
    {
        return count(area, [&](int x, int y) { return at(a, x, y) != at(b, x, y); });
    }
    // Near-white pixels of the area: the glyphs of its texts.
    static std::size_t bright(const Picture& picture, const Area& area)
    {
        return count(area, [&](int x, int y) {
            const auto& p = at(picture, x, y);
            return p[0] > 200 && p[1] > 200 && p[2] > 200;
        });
    }
    static std::size_t count(const Area& area, const std::function<bool(int, int)>& counts)
    {
        std::size_t found = 0;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                found += counts(x, y) ? 1 : 0;
            }
        }
        return found;
    }

    static std::string textOf(const zek::cluster::ClusterObject& object, uint32_t mesh)
    {
        const auto text = object.findTextMeshObject(mesh);
        return text ? text->text() : "<none>";
    }

    // Saves the picture, top row first, as <output folder>/<folder>/<name>.png.
    void keep(const Picture& picture, const std::string& folder, const std::string& name)
    {
        const char* given = std::getenv("QV_TEST_OUTPUT_DIR");
        std::filesystem::path path = given != nullptr && *given != '\0'
            ? std::filesystem::path(given)
            : std::filesystem::path(QV_BINARY_DIR) / "test-output";
        path /= folder;
        std::filesystem::create_directories(path);
        path /= name + ".png";
        cv::Mat image(height, width, CV_8UC4, const_cast<Pixel*>(picture.data()));
        cv::Mat bgr;
        cv::cvtColor(image, bgr, cv::COLOR_RGBA2BGR);
        cv::flip(bgr, bgr, 0);
        EXPECT_TRUE(cv::imwrite(path.string(), bgr)) << path;
        std::cout << "screenshot: " << path.string() << std::endl;
        RecordProperty(name, path.string());
    }

    qvtest::RenderGlContext m_gl;
    std::shared_ptr<PackTextContext> m_context;
    std::unique_ptr<kren::render::Renderer> m_renderer;
    std::shared_ptr<zek::render::RenderTarget> m_target;
    std::shared_ptr<zek::camera::OrthoCamera> m_camera;
};

} // namespace krentest
