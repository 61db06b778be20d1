// Images, textures and render targets through the recording GL table.

#include "RecordingGl.h"

#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

using namespace zek::render;

namespace {

class TextureTest : public ::testing::Test {
protected:
    // The renderer's constructor may already call GL, so the record is emptied to let each test
    // count from zero.
    TextureTest()
        : renderer(nullptr, gl.table)
    {
        gl.clear();
    }

    // This must stay declared before the renderer: members are built in declaration order and
    // destroyed in reverse, so the table exists for the renderer's whole life.
    qvtest::RecordingGl gl;
    Renderer renderer;
};

// A texture whose raw GL enums a test sets.
class RawTexture : public Texture {
public:
    using Texture::setFilters;
    using Texture::setWraps;
    using Texture::Texture;
};

TEST_F(TextureTest, MipmapsOnlyForSquareImagesOf256To1024)
{
    struct Case {
        glm::ivec2 size;
        bool allowed;
        bool mipmapped;
    };
    // Mipmaps need three things at once: the caller's permission, equal sides, and a side from 256
    // to 1024 inclusive. 512x512 fails only without permission, 512x256 fails for its shape, and
    // 2048 and 128 fall outside the range.
    const Case cases[] = {
        { { 512, 512 }, true, true },
        { { 256, 256 }, true, true },
        { { 1024, 1024 }, true, true },
        { { 512, 512 }, false, false },
        { { 512, 256 }, true, false },
        { { 2048, 2048 }, true, false },
        { { 128, 128 }, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << " allowed " << c.allowed);
        auto image = std::make_shared<Image>();
        image->upload(renderer, Image::Rgba8, c.size, nullptr, c.allowed);
        EXPECT_EQ(image->mipmapped(), c.mipmapped);
        RawTexture texture(image);
        // The upload's own calls are dropped here, so the four parameters counted below come from
        // applyParameters() alone.
        gl.clear();
        texture.applyParameters(renderer);
        const auto params = gl.named("glTexParameteri");
        ASSERT_EQ(params.size(), 4u);
        // This relies on the order of sending: the minifying filter is the second of the four
        // calls. Its arguments are target, parameter name and value, so index 1 is the name and
        // index 2 the filter.
        EXPECT_EQ(params[1].args[1], GL_TEXTURE_MIN_FILTER);
        EXPECT_EQ(params[1].args[2], c.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
}

TEST_F(TextureTest, UploadFormatsAndRgbaFloatKeepsFloats)
{
    struct Case {
        int32_t format;
        // Expected values are doubles because the recorder keeps every argument as a double.
        double internal;
        double format_;
        double type;
    };
    const Case cases[] = {
        { Image::Rgba8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE },
        { Image::Rgb8, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE },
        { Image::RgbaFloat, GL_RGBA32F, GL_RGBA, GL_FLOAT },
        { Image::Depth, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        gl.clear();
        auto image = std::make_shared<Image>();
        image->upload(renderer, c.format, { 4, 2 }, nullptr, false);
        const auto uploads = gl.named("glTexImage2D");
        ASSERT_EQ(uploads.size(), 1u);
        // Indices follow the parameters of glTexImage2D: 2 is the internal format, 6 the pixel
        // format and 7 the component type. For RgbaFloat the internal format is GL_RGBA32F, while
        // the pixel format stays GL_RGBA.
        EXPECT_EQ(uploads[0].args[2], c.internal);
        EXPECT_EQ(uploads[0].args[6], c.format_);
        EXPECT_EQ(uploads[0].args[7], c.type);
    }
    gl.clear();
    auto unknown = std::make_shared<Image>();
    // Format 9 matches none of the known ones, and the upload then sends no image to GL.
    unknown->upload(renderer, 9, { 4, 2 }, nullptr, false);
    EXPECT_EQ(gl.count("glTexImage2D"), 0u);
}

TEST_F(TextureTest, FirstUploadMakesANameAndRetainsLaterUploadsReuseIt)
{
    auto image = std::make_shared<Image>();
    // The count is taken first because the test needs only the growth: two uploads of one image
    // must add a single entry.
    const size_t retained = renderer.retainedCount();
    image->upload(renderer, Image::Rgba8, { 2, 2 }, nullptr, false);
    const GLuint name = image->name();
    // A different size forces new storage, but under the old name, so whatever refers to that name
    // stays valid.
    image->upload(renderer, Image::Rgba8, { 4, 4 }, nullptr, false);
    EXPECT_EQ(image->name(), name);
    EXPECT_EQ(gl.count("glGenTextures"), 1u);
    EXPECT_EQ(renderer.retainedCount(), retained + 1);
    EXPECT_EQ(image->size(), glm::ivec2(4, 4));
}

TEST_F(TextureTest, CopyNarrowsFiltersAndWrapsAndIsDirty)
{
    RawTexture source;
    source.setFilters(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
    source.setWraps(GL_MIRRORED_REPEAT, GL_REPEAT);
    source.setName("wood.png");
    // Copying through the base type keeps only plain settings. The mirrored wrap on S becomes
    // clamp to edge, while repeat on T survives, and no mipmap filter is carried over. The copy
    // starts dirty, so its first bind sends its parameters.
    Texture copy(source);
    EXPECT_EQ(copy.magFilter(), static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(copy.minFilter(), static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(copy.wrapS(), static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(copy.wrapT(), static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(copy.name(), "wood.png");
    EXPECT_TRUE(copy.dirty());
}

TEST_F(TextureTest, SettingTheSameFilterStillSendsEverythingOnTheNextBind)
{
    auto image = std::make_shared<Image>();
    image->upload(renderer, Image::Rgba8, { 2, 2 }, nullptr, false);
    auto texture = std::make_shared<Texture>(image);
    renderer.bindTexture(texture);
    gl.clear();
    renderer.bindTexture(texture);
    EXPECT_EQ(gl.countAny({ "glTexParameteri", "glTexEnvf" }), 0u);
    // Calling the setter is enough to mark the texture dirty; the value isn't compared. A dirty
    // texture then resends its whole set, four parameters and one environment call, not just the
    // filter.
    texture->setMagLinear(true);
    renderer.bindTexture(texture);
    EXPECT_EQ(gl.count("glTexParameteri"), 4u);
    EXPECT_EQ(gl.count("glTexEnvf"), 1u);
}

TEST_F(TextureTest, TwoTexturesOverOneImageEachApplyTheirOwnParameters)
{
    auto image = std::make_shared<Image>();
    image->upload(renderer, Image::Rgba8, { 2, 2 }, nullptr, false);
    auto clamped = std::make_shared<Texture>(image);
    clamped->setClampS(true);
    auto repeated = std::make_shared<Texture>(image);
    gl.clear();
    renderer.bindTexture(clamped);
    renderer.bindTexture(repeated);
    renderer.bindTexture(clamped);
    EXPECT_EQ(gl.count("glTexParameteri"), 8u);
    EXPECT_EQ(gl.count("glBindTexture"), 0u) << "the image stays bound on its unit";
}

TEST_F(TextureTest, ResizingATargetReusesNamesAndFramebuffer)
{
    auto target = std::make_shared<RenderTarget>();
    auto color = std::make_shared<ColorBuffer>(Image::Rgba8);
    auto depth = std::make_shared<DepthBuffer>();
    target->setColorBuffer(color, 0);
    target->setDepthBuffer(depth);
    // The first bind gives both buffers their size and creates the framebuffer. The names can be
    // read only after it, since an image gets its name at its first upload.
    target->bind(renderer, { 800, 600 });
    const GLuint colorName = color->imageName();
    const GLuint fbo = target->framebuffer();
    EXPECT_EQ(gl.count("glGenFramebuffers"), 1u);

    gl.clear();
    target->bind(renderer, { 800, 600 });
    EXPECT_EQ(gl.count("glTexImage2D"), 0u) << "same size: no upload";

    // Both images are uploaded again under their old names, one call for colour and one for depth.
    // The framebuffer refers to them by name, so its attachments needn't be made again.
    target->bind(renderer, { 1024, 768 });
    EXPECT_EQ(gl.count("glTexImage2D"), 2u);
    EXPECT_EQ(gl.countAny({ "glGenTextures", "glGenFramebuffers", "glFramebufferTexture2D" }), 0u);
    EXPECT_EQ(color->imageName(), colorName);
    EXPECT_EQ(target->framebuffer(), fbo);
    EXPECT_EQ(color->getSize(), glm::ivec2(1024, 768));
    EXPECT_EQ(target->size(), glm::ivec2(1024, 768));
}

TEST_F(TextureTest, GapInTheColourListStillCountsAsADrawBuffer)
{
    auto target = std::make_shared<RenderTarget>();
    auto color = std::make_shared<ColorBuffer>(Image::Rgba8);
    // Filling slot 1 first leaves slot 0 as an empty place. Reading the gap and reading past the
    // end both give null.
    target->setColorBuffer(color, 1);
    EXPECT_EQ(target->getColorBuffer(0), nullptr);
    EXPECT_EQ(target->getColorBuffer(5), nullptr);
    target->bind(renderer, { 4, 4 });
    const auto attachments = gl.named("glFramebufferTexture2D");
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].args[1], GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(attachments[0].args[3], color->imageName());
    // The recorder stores the count followed by the array's elements. The count is 2 because it
    // runs up to the highest slot in use, so attachment 0 is listed though nothing is attached
    // there.
    EXPECT_EQ(gl.named("glDrawBuffers")[0].args,
        (std::vector<double> { 2, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1 }));
}

TEST_F(TextureTest, DepthOnlyTargetDrawsToNoColourBuffer)
{
    auto target = std::make_shared<RenderTarget>();
    target->setDepthBuffer(std::make_shared<DepthBuffer>());
    // With no colour buffers the target selects GL_NONE through glDrawBuffer and never sends the
    // list form.
    target->bind(renderer, { 4, 4 });
    EXPECT_EQ(gl.named("glFramebufferTexture2D")[0].args[1], GL_DEPTH_ATTACHMENT);
    EXPECT_EQ(gl.named("glDrawBuffer")[0].args[0], GL_NONE);
    EXPECT_EQ(gl.count("glDrawBuffers"), 0u);
}

TEST_F(TextureTest, BufferSetAfterTheFirstBindIsNotAttached)
{
    auto target = std::make_shared<RenderTarget>();
    target->setColorBuffer(std::make_shared<ColorBuffer>(Image::Rgba8), 0);
    target->bind(renderer, { 4, 4 });
    gl.clear();
    // Attachments and the draw-buffer list are set up only when the framebuffer is created, at the
    // first bind. Buffers must therefore be set before that.
    target->setColorBuffer(std::make_shared<ColorBuffer>(Image::Rgba8), 1);
    target->bind(renderer, { 4, 4 });
    EXPECT_EQ(gl.countAny({ "glFramebufferTexture2D", "glDrawBuffers" }), 0u);
}

TEST_F(TextureTest, TargetDeletesItsFramebuffer)
{
    GLuint fbo = 0;
    {
        RenderTarget target;
        target.bind(renderer, { 2, 2 });
        // The name is copied out because the target, and its framebuffer with it, ends with this
        // scope.
        fbo = target.framebuffer();
    }
    ASSERT_EQ(gl.count("glDeleteFramebuffers"), 1u);
    // Argument 0 is the number of framebuffers, so the deleted name is argument 1.
    EXPECT_EQ(gl.named("glDeleteFramebuffers")[0].args[1], fbo);
}

} // namespace
