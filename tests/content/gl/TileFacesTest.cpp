// The tile model of the pack the build compiled drawn as the battle draws it: the game's
// shader programs from the pack, the face atlas and body pictures, and the
// face picked by the texture offset the tile objects set. Every one of the 34
// faces, the three red fives and the back must come out as its own picture,
// none of them blank.

#include "../../zek/gl/RenderGlContext.h"
#include "../../zek/support/ContentHarness.h"
#include "../../zek/support/SettleResources.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/file/FileFunctions.h"
#include "engine/model/Model.h"
#include "engine/model/ModelObject.h"
#include "engine/model/ModelResource.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/Image.h"
#include "engine/render/ImageResource.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"
#include "kren/resource/ResourcePaths.h"

#include "WaitFor.h"

#include <GL/glew.h>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zek;

constexpr int kSize = 64;

class TileFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            GTEST_SKIP() << "no GL context on this display";
        m_context = std::make_shared<zektest::HarnessContext>(true);
        m_context->getFileManager().setRootDirectory(std::string(QV_BINARY_DIR) + "/");
        ASSERT_TRUE(renderer().isReady());
        m_context->getResourceManager();
        registerGamePrograms();
    }
    void TearDown() override
    {
        m_target.reset();
        m_resources.clear();
        if (m_context)
            m_context->finalize(); // GL objects go while the context is current
        m_context.reset();
    }

    render::Renderer& renderer() { return m_context->getRenderer(); }

    // The game's programs replace and join the engine's, as the game's renderer does.
    void registerGamePrograms()
    {
        for (const auto& files : kren::resource::render::shaderPrograms) {
            auto shader = [&](std::int32_t type, std::string_view file) {
                std::vector<std::uint8_t> bytes;
                zek::file::readAll(std::string(QV_BINARY_DIR) + "/"
                        + std::string(kren::resource::render::shaderFolder) + std::string(file),
                    bytes);
                return std::make_shared<render::Shader>(
                    type, reinterpret_cast<const char*>(bytes.data()), bytes.size());
            };
            auto program
                = std::make_shared<render::ShaderProgram>(shader(render::Shader::Vertex, files.vertex),
                    shader(render::Shader::Fragment, files.fragment));
            ASSERT_TRUE(program->linked()) << files.vertex;
            renderer().registerProgram(files.id, program);
        }
    }

    bool load(const std::shared_ptr<resource::Resource>& resource)
    {
        m_resources.push_back(resource);
        auto& manager = m_context->getResourceManager();
        manager.request(resource);
        return zektest::settleResources(manager, m_context, renderer());
    }

    // The picture of one draw of the tile: the face picked by (u, v), or the back when turned.
    std::vector<std::uint32_t> drawTile(model::ModelObject& tile, glm::vec2 offset, bool turned)
    {
        if (!m_target) {
            m_target = std::make_shared<render::RenderTarget>();
            m_target->setColorBuffer(std::make_shared<render::ColorBuffer>(render::Image::Rgba8), 0);
            m_target->setDepthBuffer(std::make_shared<render::DepthBuffer>());
        }
        renderer().beginFrame({ 0, 0, kSize, kSize });
        renderer().pushRenderTarget(m_target, { kSize, kSize });
        auto camera = std::make_shared<camera::OrthoCamera>();
        camera->setViewport({ 0, 0, kSize, kSize });
        camera->update();
        renderer().pushCamera(camera);
        renderer().clear({ 0, 0, 0, 1 }, true);
        // The tile (2 x 2.6 units, centred on its origin) scaled to fill most of the target.
        glm::mat4 placed = glm::translate(glm::mat4(1.0f), { kSize / 2.0f, kSize / 2.0f, 0.0f });
        placed = glm::scale(placed, { 20.0f, 20.0f, 20.0f });
        if (turned)
            placed = glm::rotate(placed, glm::pi<float>(), { 0.0f, 1.0f, 0.0f });
        render::RenderParam param;
        param.setModelMatrix(placed);
        param.setUvOffset(offset);
        tile.render(renderer(), param);
        std::vector<std::uint32_t> pixels(kSize * kSize);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        renderer().popCamera();
        renderer().popRenderTarget();
        renderer().endFrame();
        return pixels;
    }

    qvtest::RenderGlContext m_gl;
    std::shared_ptr<zektest::HarnessContext> m_context;
    std::shared_ptr<render::RenderTarget> m_target;
    std::vector<std::shared_ptr<resource::Resource>> m_resources;
};

// Pixels of a picture that differ from its most common colour: a blank face
// or an undrawn target has next to none.
int inkPixels(const std::vector<std::uint32_t>& pixels)
{
    std::map<std::uint32_t, int> counts;
    for (const std::uint32_t p : pixels)
        ++counts[p];
    std::uint32_t common = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            common = colour;
        }
    int ink = 0;
    for (const std::uint32_t p : pixels) {
        int distance = 0;
        for (int c = 0; c < 24; c += 8)
            distance += std::abs(static_cast<int>((p >> c) & 0xFF) - static_cast<int>((common >> c) & 0xFF));
        ink += distance > 96;
    }
    return ink;
}

TEST_F(TileFaces, EveryFaceAndTheBackAreTheirOwnPicture)
{
    const std::string modelPath(kren::resource::battle::tileModel);
    auto tileModel = std::make_shared<model::ModelResource>(modelPath);
    ASSERT_TRUE(load(tileModel));
    ASSERT_TRUE(tileModel->model());
    const auto& textures = tileModel->model()->textures();
    ASSERT_EQ(textures->size(), 2u);
    // The game's model finds each texture in the area's folder; tex000 here.
    for (std::size_t t = 0; t < textures->size(); ++t) {
        const std::string folder = modelPath.substr(0, modelPath.rfind('/')) + "/tex000/";
        auto picture = std::make_shared<render::ImageResource>(folder + textures->at(t)->name() + ".bin");
        ASSERT_TRUE(load(picture));
        ASSERT_TRUE(picture->image() && picture->image()->width() > 0) << picture->path();
        textures->set(t, std::make_shared<render::Texture>(picture->image()));
    }
    auto tile = std::make_shared<model::ModelObject>();
    tile->setModel(tileModel->model());

    // The texture offsets the tile objects set: u = (number - 1) x 0.095703125,
    // v = suit x 0.125, plus 0.5 for a red five.
    std::map<std::string, std::vector<std::uint32_t>> pictures;
    for (int suit = 0; suit < 4; ++suit)
        for (int number = 1; number <= (suit == 3 ? 7 : 9); ++number)
            pictures[std::to_string(number) + "mpsz"[suit]]
                = drawTile(*tile, { (number - 1) * 0.095703125f, suit * 0.125f }, false);
    for (int suit = 0; suit < 3; ++suit)
        pictures[std::string("0") + "mps"[suit]]
            = drawTile(*tile, { 4 * 0.095703125f, suit * 0.125f + 0.5f }, false);
    pictures["back"] = drawTile(*tile, { 0.0f, 0.0f }, true);
    ASSERT_EQ(pictures.size(), 34u + 3u + 1u);

    for (const auto& [name, pixels] : pictures) {
        if (name == "back")
            continue; // one colour by design: distinct, not inked
        EXPECT_GT(inkPixels(pixels), 40) << name << " is blank";
    }
    // The tile covers the middle of the target in every draw, back included.
    for (const auto& [name, pixels] : pictures)
        EXPECT_NE(pixels[kSize / 2 * kSize + kSize / 2] & 0xFFFFFF, 0u) << name << " was not drawn";
    for (auto a = pictures.begin(); a != pictures.end(); ++a)
        for (auto b = std::next(a); b != pictures.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first << " look the same";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
