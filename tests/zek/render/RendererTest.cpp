// The renderer's state caches, texture units, program switches, stacks and
// retained objects, checked through the recording GL table.

#include "RecordingGl.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/render/Image.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zek::render;

namespace {

// Calls that only a real state change may make.
const std::initializer_list<std::string_view> stateCalls = { "glEnable", "glDisable", "glBlendFunc",
    "glCullFace", "glDepthFunc", "glDepthMask", "glLineWidth", "glUseProgram", "glBindTexture" };

// Owns the recorder and a renderer that is built on first use. Tests change the driver's answers
// before that first use and clear the log after it.
class RendererTest : public ::testing::Test {
protected:
    // Three units are few enough for a test to fill them all and force a reuse. This has to be set
    // before the renderer exists, as its constructor reads the limit.
    RendererTest() { gl.maxTextureUnits = 3; }

    // Each call makes a separate 1x1 image with its own texture name. It goes through renderer(),
    // so it may be the call that constructs the renderer.
    std::shared_ptr<Image> uploadedImage()
    {
        auto image = std::make_shared<Image>();
        const uint8_t pixel[4] = { 1, 2, 3, 4 };
        image->upload(renderer(), Image::Rgba8, { 1, 1 }, pixel, false);
        return image;
    }

    // Built on demand so that a test can still change gl.initResult or other answers. The first
    // call logs the whole construction, so tests that look at later calls clear the log
    // afterwards.
    Renderer& renderer()
    {
        if (!m_renderer) {
            m_renderer = std::make_unique<Renderer>(nullptr, gl.table);
        }
        return *m_renderer;
    }

    // The order of the textures gives the indexes that setUnit() refers to. Calling this
    // constructs the renderer, since the program is looked up there.
    RenderParam texturedParam(std::vector<std::shared_ptr<Texture>> textures)
    {
        RenderParam param;
        param.setDefaults();
        param.setProgram(renderer().findProgram(Renderer::texturedProgramId));
        auto array = std::make_shared<TextureArray>();
        for (auto& t : textures) {
            array->append(t);
        }
        param.setTextures(array);
        return param;
    }

    // Has to stay declared before m_renderer: members are destroyed in reverse order, and the
    // renderer may still call through the table while it goes away.
    qvtest::RecordingGl gl;

private:
    std::unique_ptr<Renderer> m_renderer;
};

TEST_F(RendererTest, ConstructionReadsBindingAndUnitsEnablesDepthAndBuildsThreePrograms)
{
    Renderer& r = renderer();
    ASSERT_TRUE(r.isReady());
    EXPECT_EQ(r.defaultFramebuffer(), 7u);
    ASSERT_EQ(r.textureUnits().count(), 3);
    EXPECT_EQ(r.textureUnits().units()[0].index, 0);
    // Pins the order of the first calls: the framebuffer binding, then the unit limit, then the
    // depth test.
    EXPECT_EQ(gl.calls[0].name, "glGetIntegerv");
    EXPECT_EQ(gl.calls[0].args[0], GL_FRAMEBUFFER_BINDING);
    EXPECT_EQ(gl.calls[1].args[0], GL_MAX_TEXTURE_IMAGE_UNITS);
    EXPECT_EQ(gl.calls[2].name, "glEnable");
    EXPECT_EQ(gl.calls[2].args[0], GL_DEPTH_TEST);
    EXPECT_EQ(gl.count("glCreateProgram"), 3u);
    // A separate vertex and fragment shader for each of the three programs would make six, so four
    // means that programs share shaders.
    EXPECT_EQ(gl.count("glCreateShader"), 4u);
    for (uint32_t id : { Renderer::flatProgramId, Renderer::texturedProgramId, Renderer::skinnedProgramId }) {
        EXPECT_NE(r.findProgram(id), nullptr);
    }
    EXPECT_EQ(r.findProgram(0x12345678), nullptr);
}

TEST_F(RendererTest, FailedGlewInitLeavesARendererThatCallsNothing)
{
    // Takes effect only because renderer() has not been called yet in this test.
    gl.initResult = GLEW_ERROR_NO_GL_VERSION;
    Renderer& r = renderer();
    EXPECT_FALSE(r.isReady());
    EXPECT_EQ(r.textureUnits().count(), 0);
    EXPECT_EQ(r.findProgram(Renderer::flatProgramId), nullptr);

    auto camera = std::make_shared<zek::camera::OrthoCamera>();
    camera->setViewport({ 0, 0, 64, 64 });
    camera->update();
    // From here on the main entry points are used in their normal paired order, and each has to
    // cope without GL.
    r.beginFrame({ 0, 0, 64, 64 });
    r.pushCamera(camera);
    r.clear({ 0, 0, 0, 1 }, true);
    r.pushRenderTarget(std::make_shared<RenderTarget>(), { 16, 16 });
    r.getScreenQuad().drawRect({ 0, 0, 10, 10 }, { 1, 1, 1, 1 });
    RenderParam param;
    param.setProgramId(Renderer::flatProgramId);
    EXPECT_EQ(r.applyRenderParam(param), nullptr);
    // Without units there is nothing to bind, and the answer is index 0.
    EXPECT_EQ(r.bindImage(std::make_shared<Image>()), 0);
    r.acquireTextureUnit();
    r.popRenderTarget();
    r.popCamera();
    r.endFrame();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(gl.calls.empty()) << gl.calls.front().name;
}

TEST_F(RendererTest, SameParamTwiceSendsOnlyTheSamplerArrayAndActiveUnitAgain)
{
    auto texture = std::make_shared<Texture>(uploadedImage());
    RenderParam param = texturedParam({ texture });
    renderer().beginFrame({ 0, 0, 100, 100 });
    ASSERT_NE(renderer().applyRenderParam(param), nullptr);
    // Makes sure the first use did change state; otherwise the zero expected below would prove
    // nothing.
    EXPECT_GT(gl.countAny(stateCalls), 0u);

    gl.clear();
    ASSERT_NE(renderer().applyRenderParam(param), nullptr);
    EXPECT_EQ(gl.countAny(stateCalls), 0u);
    // The image is already in its unit, so the unit is selected again but nothing is bound.
    EXPECT_EQ(gl.count("glActiveTexture"), 1u);
    EXPECT_EQ(gl.count("glUniform1iv"), 1u);
    EXPECT_EQ(gl.count("glUniform4fv"), 0u) << "u_color is cached";
    EXPECT_EQ(gl.count("glTexParameteri"), 0u) << "texture parameters are sent once";
}

// Going Alpha, Unset, Alpha has to send the blend calls twice. Unset makes no call but still
// replaces the cached mode, so the second Alpha counts as a change.
TEST_F(RendererTest, UnsetBlendUpdatesTheCacheSoTheNextRealModeIsSentAgain)
{
    RenderParam param;
    param.setProgramId(Renderer::flatProgramId);
    param.setBlendMode(BlendMode::Alpha);
    renderer().applyRenderParam(param);

    gl.clear();
    param.setBlendMode(BlendMode::Unset);
    renderer().applyRenderParam(param);
    EXPECT_EQ(gl.countAny({ "glEnable", "glDisable", "glBlendFunc" }), 0u);

    param.setBlendMode(BlendMode::Alpha);
    renderer().applyRenderParam(param);
    // Compares the complete log, so this also shows that the program and the other modes were not
    // sent again.
    EXPECT_EQ(gl.names(), (std::vector<std::string> { "glEnable", "glBlendFunc" }));
}

TEST_F(RendererTest, ModesMapToTheirGlCalls)
{
    // One field change and the state calls it should cause. The two lists run in parallel:
    // expected[i] holds the arguments of the call named calls[i].
    struct Case {
        const char* what;
        void (*set)(RenderParam&);
        std::vector<std::vector<double>> expected; // name index via `calls` below
        std::vector<std::string> calls;
    };
    // Empty lists mean that no state call may happen, as for an unknown blend mode or a line width
    // of 0 or less.
    const Case cases[] = {
        { "blend invert", [](RenderParam& p) { p.setBlendMode(BlendMode::Invert); },
            { { GL_BLEND }, { GL_ONE_MINUS_DST_COLOR, GL_ZERO } }, { "glEnable", "glBlendFunc" } },
        { "blend add", [](RenderParam& p) { p.setBlendMode(BlendMode::Add); },
            { { GL_BLEND }, { GL_ONE, GL_ONE } }, { "glEnable", "glBlendFunc" } },
        { "blend alpha add", [](RenderParam& p) { p.setBlendMode(BlendMode::AlphaAdd); },
            { { GL_BLEND }, { GL_SRC_ALPHA, GL_ONE } }, { "glEnable", "glBlendFunc" } },
        { "blend unknown 9", [](RenderParam& p) { p.setBlendMode(static_cast<BlendMode>(9)); }, {}, {} },
        { "cull back", [](RenderParam& p) { p.setCullMode(CullMode::Back); },
            { { GL_CULL_FACE }, { GL_BACK } }, { "glEnable", "glCullFace" } },
        { "cull front", [](RenderParam& p) { p.setCullMode(CullMode::Front); },
            { { GL_CULL_FACE }, { GL_FRONT } }, { "glEnable", "glCullFace" } },
        { "depth lequal", [](RenderParam& p) { p.setDepthFunction(DepthFunction::LessEqual); },
            { { GL_LEQUAL } }, { "glDepthFunc" } },
        { "depth notequal", [](RenderParam& p) { p.setDepthFunction(DepthFunction::NotEqual); },
            { { GL_NOTEQUAL } }, { "glDepthFunc" } },
        { "depth write off is the reset state",
            [](RenderParam& p) { p.setFlag(Material::depthWriteFlag, false); }, {}, {} },
        { "line width 0", [](RenderParam& p) { p.setLineWidth(0.0f); }, {}, {} },
        { "line width -2", [](RenderParam& p) { p.setLineWidth(-2.0f); }, {}, {} },
        { "line width 3", [](RenderParam& p) { p.setLineWidth(3.0f); }, { { 3.0 } }, { "glLineWidth" } },
    };
    // Every case applies the param twice: once as a baseline and once with a single field changed.
    // Clearing the log in between leaves only the calls of that field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the state caches back to their reset values, so a case does not depend on the one
        // before it.
        renderer().beginFrame({ 0, 0, 1, 1 });
        RenderParam param;
        param.setProgramId(Renderer::flatProgramId);
        // Match the reset state apart from the field under test.
        param.setBlendMode(BlendMode::Off);
        param.setCullMode(CullMode::Off);
        param.setDepthFunction(DepthFunction::Never);
        param.setFlag(Material::depthWriteFlag, false);
        param.setLineWidth(1.0f);
        renderer().applyRenderParam(param);
        c.set(param);
        gl.clear();
        renderer().applyRenderParam(param);
        std::vector<std::string> names;
        std::vector<std::vector<double>> args;
        // Keeps only the calls listed in stateCalls, so uniform traffic can't disturb the
        // comparison.
        for (const auto& call : gl.calls) {
            if (std::find(stateCalls.begin(), stateCalls.end(), call.name) != stateCalls.end()) {
                names.push_back(call.name);
                args.push_back(call.args);
            }
        }
        EXPECT_EQ(names, c.calls);
        // For "blend add" this compares { { GL_BLEND }, { GL_ONE, GL_ONE } } with the arguments of
        // glEnable and glBlendFunc.
        EXPECT_EQ(args, c.expected);
    }
}

TEST_F(RendererTest, LineWidthAtOrBelowZeroIsRememberedWithoutACallAndNanAlwaysDiffers)
{
    RenderParam param;
    param.setProgramId(Renderer::flatProgramId);
    param.setLineWidth(2.0f);
    renderer().applyRenderParam(param);
    // A width of 0 makes no GL call but is still stored, replacing the cached 2.
    param.setLineWidth(0.0f);
    renderer().applyRenderParam(param);
    gl.clear();
    // The cache holds 0 now, so 2 is sent again.
    param.setLineWidth(2.0f);
    renderer().applyRenderParam(param);
    EXPECT_EQ(gl.count("glLineWidth"), 1u);

    // NaN compares unequal to every number, itself included, so once it is cached the next width
    // always looks like a change.
    param.setLineWidth(std::nanf(""));
    renderer().applyRenderParam(param);
    renderer().applyRenderParam(param);
    // Discards whatever the two NaN applications logged; only the return to 2 is checked.
    gl.clear();
    param.setLineWidth(2.0f);
    renderer().applyRenderParam(param);
    EXPECT_EQ(gl.count("glLineWidth"), 1u);
}

// With three units, binding a, b and c makes a the oldest. So d takes the unit of a, which leaves
// b as the oldest, and a then comes back in the unit of b.
TEST_F(RendererTest, LeastRecentlyUsedUnitsGoToNewImages)
{
    auto a = uploadedImage();
    auto b = uploadedImage();
    auto c = uploadedImage();
    auto d = uploadedImage();
    renderer().beginFrame({ 0, 0, 1, 1 });
    const int32_t unitA = renderer().bindImage(a);
    const int32_t unitB = renderer().bindImage(b);
    renderer().bindImage(c);
    EXPECT_EQ(renderer().bindImage(d), unitA);
    EXPECT_EQ(renderer().bindImage(a), unitB);
    // Binding a held image again keeps its unit and makes no bind call.
    gl.clear();
    EXPECT_EQ(renderer().bindImage(a), unitB);
    EXPECT_EQ(gl.count("glBindTexture"), 0u);
    // A repeated bind still selects the unit, so that calls which work on the active unit reach
    // this image.
    EXPECT_EQ(gl.count("glActiveTexture"), 1u);
}

TEST_F(RendererTest, UnitKeepsItsImageAliveUntilGivenToAnother)
{
    auto a = uploadedImage();
    std::weak_ptr<Image> watch = a;
    renderer().bindImage(a);
    // Drops the test's own reference, so from here the renderer alone keeps the image alive.
    a.reset();
    // A frame start releases retained objects that nobody else holds, but the unit still holds
    // this one.
    renderer().beginFrame({ 0, 0, 1, 1 });
    EXPECT_FALSE(watch.expired());
    // Three new images take all three units, so the unit that held the first image is given away.
    for (int i = 0; i < 3; ++i) {
        renderer().bindImage(uploadedImage());
    }
    // Needed as a second step: the retained list lets go only at a frame start.
    renderer().beginFrame({ 0, 0, 1, 1 });
    EXPECT_TRUE(watch.expired());
}

TEST_F(RendererTest, ProgramChangeForgetsBoundTextures)
{
    auto texture = std::make_shared<Texture>(uploadedImage());
    RenderParam textured = texturedParam({ texture });
    // A copy with the same textures and state, so the program is the only difference between the
    // two params.
    RenderParam flat = textured;
    flat.setProgram(renderer().findProgram(Renderer::flatProgramId));
    renderer().applyRenderParam(textured);
    renderer().applyRenderParam(flat);
    gl.clear();
    // The image was bound in the first application, yet it is bound again because the program
    // changed twice in between.
    renderer().applyRenderParam(textured);
    EXPECT_EQ(gl.count("glUseProgram"), 2u) << "unuse, then use";
    EXPECT_EQ(gl.count("glBindTexture"), 1u);
}

TEST_F(RendererTest, UnitMapPicksTexturesAndMinusOnePassesUnitZeroWithoutBinding)
{
    auto t0 = std::make_shared<Texture>(uploadedImage());
    auto t1 = std::make_shared<Texture>(uploadedImage());
    RenderParam param = texturedParam({ t0, t1 });
    // Sampler element 0 takes texture 1, so an implementation that ignored the map would bind t0
    // and fail.
    param.setUnit(0, 1);
    param.setUnit(1, -1);
    param.setUnit(2, 7); // beyond the array: unit 0, nothing bound
    renderer().beginFrame({ 0, 0, 1, 1 });
    gl.clear();
    renderer().applyRenderParam(param);
    // One selection for three sampler elements: the other two bind nothing.
    EXPECT_EQ(gl.count("glActiveTexture"), 1u);
    const auto sampler = gl.named("glUniform1iv");
    ASSERT_EQ(sampler.size(), 1u);
    // The unit list is kept in order of use, with the latest at the back, and t1 is the only
    // texture this param bound.
    const int32_t unitOfT1 = renderer().textureUnits().units().back().index;
    // Location 4 of u_texture, a count of 3 for the three units, then one unit index per sampler
    // element.
    EXPECT_EQ(sampler[0].args, (std::vector<double> { 4, 3, double(unitOfT1), 0, 0 }));
}

TEST_F(RendererTest, MissingProgramChangesNothing)
{
    RenderParam param;
    // No program has this id. The blend mode set next must not be sent either, so the lookup has
    // to come before any state change.
    param.setProgramId(0xDEADBEEF);
    param.setBlendMode(BlendMode::Add);
    // Constructs the renderer here so that its own calls are cleared along with the rest.
    renderer();
    gl.clear();
    EXPECT_EQ(renderer().applyRenderParam(param), nullptr);
    EXPECT_TRUE(gl.calls.empty());
    // An id of 0 finds no program either and is handled like an unknown one.
    param.setProgramId(0);
    EXPECT_EQ(renderer().applyRenderParam(param), nullptr);
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(RendererTest, RetainedObjectIsHeldOnceAndReleasedAtTheFirstFrameAfterOthersLetGo)
{
    Renderer& r = renderer();
    // Compared with a baseline, since the renderer may already retain objects of its own.
    const size_t before = r.retainedCount();
    auto object = std::make_shared<int>(5);
    std::weak_ptr<int> watch = object;
    r.retain(object);
    // The second retain of the same object must not add an entry, hence before + 1 below.
    r.retain(object);
    EXPECT_EQ(r.retainedCount(), before + 1);
    // The test still holds the object, so this frame start has to keep it.
    r.beginFrame({ 0, 0, 1, 1 });
    EXPECT_FALSE(watch.expired());
    object.reset();
    EXPECT_FALSE(watch.expired()) << "released only at a frame start";
    // The renderer's reference is the last one now, so this frame start frees the object.
    r.beginFrame({ 0, 0, 1, 1 });
    EXPECT_TRUE(watch.expired());
}

TEST_F(RendererTest, ReleasedImageDeletesItsTextureAtFrameStart)
{
    auto image = uploadedImage();
    // Read now, because the image can't be asked once it is gone.
    const GLuint name = image->name();
    image.reset();
    // Still held by its unit and the retained list.
    for (int i = 0; i < 3; ++i) {
        // Three newer images push the released one out of its unit, leaving the retained list as
        // its last holder.
        renderer().bindImage(uploadedImage());
    }
    // Clears the uploads and binds above, so a deletion found below must come from beginFrame().
    gl.clear();
    renderer().beginFrame({ 0, 0, 1, 1 });
    const auto deleted = gl.named("glDeleteTextures");
    ASSERT_FALSE(deleted.empty());
    // A deletion is logged as count and first name, so args[1] is the texture.
    EXPECT_EQ(deleted.front().args[1], name);
}

TEST_F(RendererTest, PoppingTheLastTargetBindsTheFramebufferOfConstruction)
{
    auto first = std::make_shared<RenderTarget>();
    auto second = std::make_shared<RenderTarget>();
    renderer().pushRenderTarget(first, { 8, 8 });
    renderer().pushRenderTarget(second, { 8, 8 });
    // Drops the framebuffer creation of the two pushes, so the last check covers the pops alone.
    gl.clear();
    renderer().popRenderTarget();
    renderer().popRenderTarget();
    renderer().popRenderTarget(); // unpaired: nothing
    const auto binds = gl.named("glBindFramebuffer");
    // Three pops but two binds: the unpaired one must not touch GL.
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].args[1], first->framebuffer());
    // The recorder's framebufferBinding, read when the renderer was constructed. Windowing systems
    // may draw to a framebuffer other than 0, so restoring 0 would be wrong.
    EXPECT_EQ(binds[1].args[1], 7.0);
    // Returning to the first target uses the framebuffer it already has.
    EXPECT_EQ(gl.count("glGenFramebuffers"), 0u);
}

TEST_F(RendererTest, ClearWithDepthForcesDepthWritesAndReleasesTheProgram)
{
    RenderParam param;
    param.setProgramId(Renderer::flatProgramId);
    // Leaves depth writes off in the cache, so a clear with depth has something to force.
    param.setFlag(Material::depthWriteFlag, false);
    renderer().applyRenderParam(param);

    gl.clear();
    renderer().clear({ 0, 0, 0, 0 }, false);
    EXPECT_EQ(gl.count("glDepthMask"), 0u);
    EXPECT_EQ(gl.named("glClear")[0].args[0], GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The clear leaves no program current, so the next applyRenderParam() has to select one again.
    EXPECT_EQ(renderer().currentProgram(), nullptr);

    renderer().applyRenderParam(param);
    gl.clear();
    renderer().clear({ 0, 0, 0, 0 }, true);
    // GL applies the depth mask to glClear as well, so with writes off the depth buffer would keep
    // its old contents.
    EXPECT_EQ(gl.count("glDepthMask"), 1u);
    EXPECT_EQ(
        gl.named("glClear")[0].args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The cache now says "writing", so a param without depth writes sends the mask.
    gl.clear();
    renderer().applyRenderParam(param);
    EXPECT_EQ(gl.count("glDepthMask"), 1u);
}

TEST_F(RendererTest, CameraStackAppliesTheViewportOfTheTop)
{
    auto big = std::make_shared<zek::camera::OrthoCamera>();
    big->setViewport({ 0, 0, 1280, 720 });
    auto small = std::make_shared<zek::camera::OrthoCamera>();
    small->setViewport({ 10, 20, 64, 32 });
    renderer().pushCamera(big);
    renderer().pushCamera(small);
    // The stack's top is the camera pushed last.
    EXPECT_EQ(renderer().getCamera(), small);
    gl.clear();
    renderer().popCamera();
    EXPECT_EQ(renderer().getCamera(), big);
    // Popping must send the viewport of the camera below again, or drawing would stay inside the
    // 64x32 area of the small one.
    EXPECT_EQ(gl.named("glViewport")[0].args, (std::vector<double> { 0, 0, 1280, 720 }));
    gl.clear();
    renderer().popCamera();
    // One pop more than there were pushes. Neither emptying the stack nor popping an empty one may
    // call GL.
    renderer().popCamera();
    EXPECT_EQ(renderer().getCamera(), nullptr);
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(RendererTest, DrawRectDrawsAStripWithTheRectangleMatrix)
{
    auto camera = std::make_shared<zek::camera::OrthoCamera>();
    camera->setViewport({ 0, 0, 200, 100 });
    camera->update();
    renderer().beginFrame({ 0, 0, 200, 100 });
    // drawRect() takes its projection from the top camera, so one is pushed before drawing.
    renderer().pushCamera(camera);
    gl.clear();
    renderer().getScreenQuad().drawRect({ 10, 20, 100, 50 }, { 1, 0, 0, 1 });
    const auto draws = gl.named("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    // Four indexes make a strip of two triangles, which cover the rectangle.
    EXPECT_EQ(draws[0].args, (std::vector<double> { GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT }));
    const auto modelView = gl.named("glUniformMatrix4fv");
    // The projection is sent first and the model-view second. In the logged arguments, location
    // and count come before the matrix, hence the 2 + i below. The matrix is column by column, so
    // elements 0 and 5 are the scale (the size 100 x 50) and 12 and 13 the translation.
    ASSERT_EQ(modelView.size(), 2u);
    // Column 3 of the model-view matrix: translation (10, 20, 0).
    EXPECT_EQ(modelView[1].args[2 + 0], 100.0);
    EXPECT_EQ(modelView[1].args[2 + 5], 50.0);
    EXPECT_EQ(modelView[1].args[2 + 12], 10.0);
    EXPECT_EQ(modelView[1].args[2 + 13], 20.0);
    // Second rectangle: buffers stay bound, only the model-view changes.
    gl.clear();
    renderer().getScreenQuad().drawRect({ 0, 0, 5, 5 }, { 1, 0, 0, 1 });
    EXPECT_EQ(gl.count("glBindBuffer"), 0u);
    // The projection has not changed since the first rectangle, so it is not sent again.
    EXPECT_EQ(gl.count("glUniformMatrix4fv"), 1u);
    EXPECT_EQ(gl.count("glDrawElements"), 1u);
}

// What a derived renderer relies on: its draw notification sees every geometry
// draw with the program in use, and it hears of every program change.
class NotedRenderer : public Renderer {
public:
    using Renderer::Renderer;
    // Runs once per geometry draw, with the program already in use, so uniforms set here go to the
    // right program.
    void onDraw(ShaderProgram& program, Renderable& renderable, const RenderParam& param) override
    {
        Renderer::onDraw(program, renderable, param);
        drawnWith.push_back(&program);
        // A derived renderer binds its own texture and sets uniforms here.
        program.setUniformInt(program.getUniformLocation("u_color"), bindImage(extra));
    }
    void onProgramChanged(ShaderProgram& program) override { changedTo.push_back(&program); }

    // Raw pointers serve for identity comparison only; the list keeps no program alive.
    std::vector<ShaderProgram*> drawnWith;
    std::vector<ShaderProgram*> changedTo;
    std::shared_ptr<Image> extra;
};

TEST_F(RendererTest, DerivedRendererSeesEveryDrawAndProgramChange)
{
    // Uses the fixture's recorder but not its renderer. As a local it is destroyed before the
    // recorder is.
    NotedRenderer noted(nullptr, gl.table);
    auto camera = std::make_shared<zek::camera::OrthoCamera>();
    camera->setViewport({ 0, 0, 10, 10 });
    camera->update();
    noted.beginFrame({ 0, 0, 10, 10 });
    noted.pushCamera(camera);
    noted.getScreenQuad().drawRect({ 0, 0, 1, 1 }, { 1, 1, 1, 1 });
    noted.getScreenQuad().drawRect({ 0, 0, 2, 2 }, { 1, 1, 1, 1 });
    RenderParam textured;
    // The quad's material holds a resolved program, which wins over an id.
    textured.setProgramId(Renderer::texturedProgramId);
    // The param carries only an id here, so this draw still uses the flat program.
    noted.getScreenQuad().drawTexture({ 0, 0, 1, 1 }, textured);
    textured.setProgram(noted.findProgram(Renderer::texturedProgramId));
    // Now the param carries a resolved program, which replaces the one from the quad's material.
    noted.getScreenQuad().drawTexture({ 0, 0, 1, 1 }, textured);
    ShaderProgram* flat = noted.findProgram(Renderer::flatProgramId).get();
    ShaderProgram* tex = noted.findProgram(Renderer::texturedProgramId).get();
    // Two rectangles and the first texture draw with flat, the last one with tex.
    EXPECT_EQ(noted.drawnWith, (std::vector<ShaderProgram*> { flat, flat, flat, tex }));
    // Four draws but two notifications: drawing again with the current program is not a change.
    EXPECT_EQ(noted.changedTo, (std::vector<ShaderProgram*> { flat, tex }));
}

} // namespace
