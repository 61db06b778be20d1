// The renderer on a real GL context (Mesa under Xvfb): render targets, drawRect,
// a textured quad and a float colour buffer, checked by reading pixels back.

#include "GlRequirement.h"
#include "RenderGlContext.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/render/Bitmap.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/Image.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <array>
#include <gtest/gtest.h>

using namespace zek;
using render::Pixel;

namespace {

// Drives the renderer on a private GL context and checks results by reading pixels back. SetUp
// builds the renderer once the context is known to be current, then a test opens a target with
// beginTarget, draws, reads pixels and closes with endTarget. Reads have to happen between those
// two calls, because they come from the framebuffer bound at that moment. TearDown releases the GL
// objects before the context member goes away. The last test stands outside the fixture and runs
// the same calls on a renderer that has no context.
class RenderPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context is checked first because a Renderer built without a current one never
        // becomes ready, as the last test in this file shows.
        QV_NEED_GL_CONTEXT(m_gl.ok());

        m_renderer = std::make_unique<render::Renderer>(nullptr);
        ASSERT_TRUE(m_renderer->isReady());
    }

    // GoogleTest runs TearDown even when SetUp stopped early, so both steps must cope with an
    // empty list and a null renderer, which they do.
    void TearDown() override
    {
        // GL objects go while the context is still current.
        m_targets.clear();
        m_renderer.reset();
    }

    render::Renderer& renderer() { return *m_renderer; }

    // Pushes a target of that size with an orthographic camera over it.
    std::shared_ptr<render::ColorBuffer> beginTarget(glm::ivec2 size, int32_t format = render::Image::Rgba8)
    {
        auto target = std::make_shared<render::RenderTarget>();
        auto color = std::make_shared<render::ColorBuffer>(format);
        target->setColorBuffer(color, 0);
        target->setDepthBuffer(std::make_shared<render::DepthBuffer>());
        // Keeps the target alive past the frame and lets a test push the same one again through
        // m_targets.back(), which the resize test relies on.
        m_targets.push_back(target);
        renderer().beginFrame({ 0, 0, size.x, size.y });
        renderer().pushRenderTarget(target, size);
        pushCamera(size);
        return color;
    }

    void pushCamera(glm::ivec2 size)
    {
        auto camera = std::make_shared<camera::OrthoCamera>();
        camera->setViewport({ 0, 0, size.x, size.y });
        camera->update();
        renderer().pushCamera(camera);
    }

    // Undoes beginTarget in reverse order: camera, target, frame. Call it once for each begun
    // frame, and only after the last pixel has been read.
    void endTarget()
    {
        renderer().popCamera();
        renderer().popRenderTarget();
        renderer().endFrame();
    }

    // Reads one pixel of the bound framebuffer, with y counted from the bottom row. GL writes four
    // bytes straight into the Pixel, so that type must stay four packed bytes in r, g, b, a order.
    static Pixel readPixel(int x, int y)
    {
        Pixel p;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }

    // Declared before m_gl, so on destruction it would go after the context. That is why TearDown
    // has to empty it explicitly.
    std::vector<std::shared_ptr<render::RenderTarget>> m_targets;

private:
    // Declared before m_renderer so that it is destroyed after it: members go in reverse order,
    // and the renderer needs the context for its cleanup.
    qvtest::RenderGlContext m_gl;
    std::unique_ptr<render::Renderer> m_renderer;
};

TEST_F(RenderPixelTest, BuiltinProgramsCompileAndLinkOnTheDriver)
{
    for (uint32_t id : { render::Renderer::flatProgramId, render::Renderer::texturedProgramId,
             render::Renderer::skinnedProgramId }) {
        auto program = renderer().findProgram(id);
        // A fatal check, since the lines below dereference the program; the others are EXPECTs so
        // that one run reports every missing location.
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->linked()) << std::hex << id;
        EXPECT_GE(program->uniformLocation(render::ShaderProgram::ProjectionMatrix), 0);
        EXPECT_GE(program->attributeLocation(render::ShaderProgram::Position), 0);
    }
    auto skinned = renderer().findProgram(render::Renderer::skinnedProgramId);
    EXPECT_GE(skinned->uniformLocation(render::ShaderProgram::Matrixes), 0);
    EXPECT_GE(skinned->attributeLocation(render::ShaderProgram::MatrixWeights), 0);
    EXPECT_GE(renderer()
                  .findProgram(render::Renderer::texturedProgramId)
                  ->uniformLocation(render::ShaderProgram::TextureSampler),
        0);
}

TEST_F(RenderPixelTest, TargetClearsAndFollowsAResize)
{
    auto color = beginTarget({ 64, 64 });
    renderer().clear({ 1, 0, 0, 1 }, true);
    EXPECT_EQ(readPixel(0, 0), (Pixel { 255, 0, 0, 255 }));
    EXPECT_EQ(readPixel(63, 63), (Pixel { 255, 0, 0, 255 }));
    const GLuint name = color->imageName();
    endTarget();

    // Second frame with the same target at half the size. The buffer must follow to 32 x 32 while
    // keeping its GL name, so whatever refers to that name stays valid.
    renderer().beginFrame({ 0, 0, 32, 32 });
    renderer().pushRenderTarget(m_targets.back(), { 32, 32 });
    pushCamera({ 32, 32 });
    renderer().clear({ 0, 0, 1, 1 }, true);
    // (31, 31) is the far corner of the new size, just as (63, 63) was of the old one, so a clear
    // that covers only part of the target would show.
    EXPECT_EQ(readPixel(31, 31), (Pixel { 0, 0, 255, 255 }));
    EXPECT_EQ(color->imageName(), name);
    EXPECT_EQ(color->getSize(), glm::ivec2(32, 32));
    endTarget();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderPixelTest, DrawRectFillsExactlyItsRectangleWhateverTheDepthBufferHolds)
{
    beginTarget({ 200, 100 });
    // 0 is the nearest depth there is, so nothing drawn could pass a GL_LESS test against it.
    // Green pixels below therefore show that drawRect is not held back by stored depth.
    glClearDepth(0.0);
    renderer().clear({ 0, 0, 0, 1 }, true);
    renderer().getScreenQuad().drawRect({ 10, 20, 100, 50 }, { 0, 1, 0, 1 });
    const Pixel green { 0, 255, 0, 255 };
    const Pixel black { 0, 0, 0, 255 };
    struct Probe {
        int x;
        int y;
        Pixel expected;
    };
    // Width 100 from x = 10 covers columns 10 to 109, and height 50 from y = 20 covers rows 20 to
    // 69. The probes sit on the corners and one pixel outside each side. A rectangle measured from
    // the top would cover rows 30 to 79 of this 100-row target and fail at (10, 20).
    const Probe probes[] = {
        { 10, 20, green },
        { 109, 20, green },
        { 10, 69, green },
        { 109, 69, green },
        { 60, 45, green },
        { 9, 20, black },
        { 110, 20, black },
        { 10, 19, black },
        { 10, 70, black },
        { 150, 90, black },
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(readPixel(p.x, p.y), p.expected) << p.x << "," << p.y;
    }
    endTarget();
    glClearDepth(1.0);
}

TEST_F(RenderPixelTest, DrawRectBlendsWithAlpha)
{
    beginTarget({ 16, 16 });
    renderer().clear({ 0, 0, 1, 1 }, true);
    renderer().getScreenQuad().drawRect({ 0, 0, 16, 16 }, { 1, 0, 0, 0.5f });
    const Pixel p = readPixel(8, 8);
    // Half red over opaque blue gives 0.5 * 255 = 127.5 in both channels. Drivers may round that
    // either way, hence the tolerance of 1.
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 127, 1);
    endTarget();
}

TEST_F(RenderPixelTest, TexturedQuadPutsTheFirstBitmapRowAlongTheTopEdge)
{
    auto bitmap = render::makeBitmap({ 2, 2 });
    bitmap->at(0, 0) = { 255, 0, 0, 255 };
    bitmap->at(1, 0) = { 0, 255, 0, 255 };
    bitmap->at(0, 1) = { 0, 0, 255, 255 };
    bitmap->at(1, 1) = { 255, 255, 255, 255 };
    auto image = std::make_shared<render::Image>();
    image->uploadBitmap(renderer(), *bitmap);
    auto texture = std::make_shared<render::Texture>(image);
    // Nearest sampling makes each texel a solid 32 x 32 block of the 64 x 64 quad, so the probes
    // can be compared exactly.
    texture->setMagLinear(false);
    texture->setMinLinear(false);
    texture->setClampS(true);
    texture->setClampT(true);

    beginTarget({ 64, 64 });
    renderer().clear({ 0, 0, 0, 1 }, true);
    render::RenderParam param;
    param.setProgram(renderer().findProgram(render::Renderer::texturedProgramId));
    auto textures = std::make_shared<render::TextureArray>();
    textures->append(texture);
    param.setTextures(textures);
    renderer().getScreenQuad().drawTexture({ 0, 0, 64, 64 }, param);
    // Window rows count from the bottom.
    EXPECT_EQ(readPixel(5, 60), bitmap->at(0, 0));
    EXPECT_EQ(readPixel(60, 60), bitmap->at(1, 0));
    EXPECT_EQ(readPixel(5, 5), bitmap->at(0, 1));
    EXPECT_EQ(readPixel(60, 5), bitmap->at(1, 1));
    endTarget();
}

TEST_F(RenderPixelTest, FloatColourBufferKeepsMoreThanEightBits)
{
    auto color = beginTarget({ 8, 8 }, render::Image::RgbaFloat);
    // Values picked to be lost in 8 bits: 0.0009 * 255 is about 0.23 and would be stored as 0, and
    // 0.123456 would come back as 31 / 255, about 0.12157, far outside the tolerances.
    renderer().clear({ 0.123456f, 0.5f, 0.0009f, 1 }, true);
    std::array<float, 4> read {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_FLOAT, read.data());
    EXPECT_NEAR(read[0], 0.123456f, 1e-5f);
    EXPECT_NEAR(read[2], 0.0009f, 1e-6f);
    GLint internal = 0;
    glBindTexture(GL_TEXTURE_2D, color->imageName());
    // Asks GL which format it really allocated, independently of the values read back.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_RGBA32F);
    endTarget();
}

// A plain TEST, so no fixture creates a context, and RenderGlContext detaches its own on
// destruction, so earlier tests leave none current. The calls follow the same begin, push, draw,
// pop order as a normal frame.
TEST(RenderWithoutContext, RendererWhoseGlewInitFailedDrawsNothingAndDoesNotCrash)
{
    render::Renderer renderer(nullptr);
    ASSERT_FALSE(renderer.isReady());
    auto camera = std::make_shared<camera::OrthoCamera>();
    camera->setViewport({ 0, 0, 8, 8 });
    camera->update();
    renderer.beginFrame({ 0, 0, 8, 8 });
    renderer.pushRenderTarget(std::make_shared<render::RenderTarget>(), { 8, 8 });
    renderer.pushCamera(camera);
    renderer.clear({ 1, 1, 1, 1 }, true);
    renderer.getScreenQuad().drawRect({ 0, 0, 8, 8 }, { 1, 1, 1, 1 });
    auto image = std::make_shared<render::Image>();
    image->uploadBitmap(renderer, *render::makeBitmap({ 1, 1 }));
    // Name 0 means no GL texture was created by the upload.
    EXPECT_EQ(image->name(), 0u);
    renderer.popCamera();
    renderer.popRenderTarget();
    renderer.endFrame();
}

} // namespace
