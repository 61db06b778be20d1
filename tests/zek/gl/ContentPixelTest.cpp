// Models, clusters and levels loaded through the resource manager onto a real
// GL context (Mesa under Xvfb): a plain and a skinned mesh draw their pixels,
// the skipped buffer binds stay correct when another geometry is made between
// two draws, and a level referencing a cluster opens objects that draw.

#include "../support/ContentFixtures.h"
#include "../support/ContentHarness.h"
#include "GlRequirement.h"
#include "RenderGlContext.h"

#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/Level.h"
#include "engine/model/Model.h"
#include "engine/model/ModelObject.h"
#include "engine/model/ModelResource.h"
#include "engine/model/geometry/GeometryBase.h"
#include "engine/render/Bitmap.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <gtest/gtest.h>

using namespace zek;
using content::ClusterWriter;
using content::LevelWriter;
using content::MeshWriter;
using content::ModelWriter;
using render::Pixel;

namespace {

// Fully opaque, since the comparisons with pixels read back include alpha.
const Pixel red { 255, 0, 0, 255 };
const Pixel green { 0, 255, 0, 255 };
const Pixel blue { 0, 0, 255, 255 };
const Pixel black { 0, 0, 0, 255 };

// Gives each test a GL context, a content harness and a small off-screen target. Tests write
// content, load it, then draw and read pixels between beginFrame and endFrame.
class ContentPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEED_GL_CONTEXT(m_gl.ok());

        m_harness = std::make_unique<zektest::ContentHarness>(true);
        ASSERT_TRUE(m_harness->renderer().isReady());
    }

    void TearDown() override
    {
        // Resetting an empty pointer does nothing, so this also works when SetUp stopped early or
        // no frame was begun.
        m_target.reset();
        m_harness.reset(); // GL objects go while the context is current
    }

    render::Renderer& renderer() { return m_harness->renderer(); }

    // Writes the file first, then requests it and runs the loading to its end, so the model can be
    // used on return. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::shared_ptr<model::Model> loadModel(const std::string& path, const ModelWriter& writer)
    {
        m_harness->write(path, writer.build());
        auto resource = std::make_shared<model::ModelResource>(path);
        m_harness->resources().request(resource);
        EXPECT_TRUE(m_harness->loadAll());
        // Keeps the resource for the whole test and lets it be looked up in loading order.
        m_resources.push_back(resource);
        return resource->model();
    }

    void beginFrame(glm::ivec2 size = { 64, 64 })
    {
        // The target is made on first use and kept for later frames; the clear below removes what
        // an earlier frame left in it.
        if (!m_target) {
            m_target = std::make_shared<render::RenderTarget>();
            m_target->setColorBuffer(std::make_shared<render::ColorBuffer>(render::Image::Rgba8), 0);
            m_target->setDepthBuffer(std::make_shared<render::DepthBuffer>());
        }
        renderer().beginFrame({ 0, 0, size.x, size.y });
        renderer().pushRenderTarget(m_target, size);
        // With the camera's viewport equal to the target size, model units match pixels: a quad
        // from 0 to 32 has its centre at pixel 16.
        auto camera = std::make_shared<camera::OrthoCamera>();
        camera->setViewport({ 0, 0, size.x, size.y });
        camera->update();
        renderer().pushCamera(camera);
        renderer().clear({ 0, 0, 0, 1 }, true);
    }

    // Undoes beginFrame in reverse order. Pixels have to be read before this, while the target is
    // still the current one.
    void endFrame()
    {
        renderer().popCamera();
        renderer().popRenderTarget();
        renderer().endFrame();
    }

    // Reads from whichever framebuffer is bound, with y counted from the bottom as GL does. One
    // RGBA pixel of unsigned bytes fills the four bytes of Pixel.
    static Pixel readPixel(int x, int y)
    {
        Pixel p;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }

    std::shared_ptr<render::Texture> whiteTexture()
    {
        auto image = std::make_shared<render::Image>();
        static constexpr std::uint8_t white[4] = { 255, 255, 255, 255 };
        image->upload(renderer(), render::Image::Rgba8, { 1, 1 }, white, false);
        return std::make_shared<render::Texture>(image);
    }

    // Declared first and therefore destroyed last, so the context outlives the models that
    // m_resources still holds after TearDown.
    qvtest::RenderGlContext m_gl;
    std::unique_ptr<zektest::ContentHarness> m_harness;
    std::shared_ptr<render::RenderTarget> m_target;
    std::vector<std::shared_ptr<model::ModelResource>> m_resources;
};

// Returns the writer and not the built bytes, so a caller can go on adding bounds or clips, as the
// cluster test does.
ModelWriter plainQuad(float x0, float y0, float x1, float y1, std::array<std::uint8_t, 4> color)
{
    return ModelWriter()
        .material(1, zektest::flatMaterial())
        .meshes({ { ModelWriter::kPlainMesh, 1,
            MeshWriter().geometry(zektest::quad(1, x0, y0, x1, y1, color)) } });
}

TEST_F(ContentPixelTest, APlainAndASkinnedMeshDrawTheirPixels)
{
    const auto plain = loadModel("models/plain.tmmdlx", plainQuad(0, 0, 32, 32, { 255, 0, 0, 255 }));
    // The skinned quad is bound to the child bone; its bind pose is the identity.
    const auto skinned = loadModel("models/skinned.tmmdlx",
        ModelWriter()
            .bindPose(zektest::bindPose())
            .texture({}, "white")
            .material(2, zektest::flatMaterial().program(render::Renderer::skinnedProgramId))
            .meshes({ { ModelWriter::kPlainMesh, 1,
                MeshWriter().geometry(zektest::quad(2, 32, 0, 64, 32, { 0, 255, 0, 255 }).bone(1)) } }));
    // 156 bytes: four vertices of 36 bytes each and 12 bytes of indices.
    ASSERT_EQ(plain->bufferBytes(), 4u * 36u + 12u);
    EXPECT_EQ(m_resources[0]->getMemorySize(), plain->bufferBytes());
    // Fills the model's texture slot 0 by hand with a single white texel, before the first draw.
    skinned->textures()->set(0, whiteTexture());

    auto plainObject = std::make_shared<model::ModelObject>();
    plainObject->setModel(plain);
    auto skinnedObject = std::make_shared<model::ModelObject>();
    skinnedObject->setModel(skinned);

    // A pose that lifts the child bone by 32: the skinned quad follows it.
    content::ClipWriter lift(1, 30.0f);
    // The order of these calls sets the index of each pose: the root bone is 0 and the child bone
    // is 1, which is why the lift goes into bones[1].
    lift.bone(zektest::rootBoneId, 0).bone(zektest::childBoneId, 0);
    std::vector<content::ClipWriter::BonePose> bones(2);
    bones[1].translation = { 0, 32, 0 };
    lift.poseForAllFrames(0, bones);
    const auto clip = zektest::shared(lift.build());
    // The clip's bytes are passed together with the shared_ptr that owns them. A null result would
    // mean that nothing plays, and the pixel checks below would then fail for a less obvious
    // reason.
    ASSERT_NE(skinnedObject->getAnimationManager().play(animation::ClipData(*clip, clip), {}), nullptr);

    beginFrame();
    plainObject->render(renderer(), {});
    skinnedObject->render(renderer(), {});
    EXPECT_EQ(readPixel(16, 16), red);
    // The skinned quad was built over x 32 to 64 and y 0 to 32. Lifted by 32 it covers y 32 to 64,
    // with its centre at (48, 48).
    EXPECT_EQ(readPixel(48, 48), green);
    EXPECT_EQ(readPixel(48, 16), black); // where the skinned quad was before the lift
    // Above the plain quad: the pose of the skinned object has not moved the other one.
    EXPECT_EQ(readPixel(16, 48), black);
    endFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Drawing a geometry, making another one (which binds and unbinds buffers),
// then drawing the first again with the same program must bind its buffers
// again: drawing with no element buffer bound reads client memory at address 0.
TEST_F(ContentPixelTest, TheSkippedBindsAreRedoneAfterAnotherGeometryIsMade)
{
    const auto plain = loadModel("models/plain.tmmdlx", plainQuad(0, 0, 16, 16, { 0, 0, 255, 255 }));
    auto object = std::make_shared<model::ModelObject>();
    object->setModel(plain);

    beginFrame();
    object->render(renderer(), {});
    auto other = std::make_shared<model::geometry::GeometryBase>();
    other->add({});
    other->add({});
    other->add({});
    // Flushing is what creates the second geometry's buffers, so it has to come between the two
    // draws of the first.
    ASSERT_TRUE(other->flush(renderer(), 6));
    // Moves the 16-pixel quad to 32..48, so the second draw has its centre at 40 and leaves the
    // first one's pixels alone.
    object->locator().setPosition({ 32, 32, 0 });
    object->render(renderer(), {});
    EXPECT_EQ(readPixel(8, 8), blue);
    EXPECT_EQ(readPixel(40, 40), blue);
    // Lies in the gap between the two quads, 16 to 32, so a stretched or misplaced quad would show
    // here.
    EXPECT_EQ(readPixel(24, 24), black);
    endFrame();
}

TEST_F(ContentPixelTest, ALevelReferencingAClusterOpensObjectsThatDraw)
{
    // Hands out a manager supplied by the test, so the test can draw and hit-test the objects that
    // the level opens. It is assigned before load, ahead of any step that might ask for it.
    class UiLevel : public level::Level {
    public:
        using Level::Level;
        std::shared_ptr<cluster::ClusterManager> manager;
        std::shared_ptr<cluster::ClusterManager> getClusterManager() override { return manager; }
    };

    content::ClipWriter clip(4, 10.0f);
    clip.bone(zektest::rootBoneId, 0);
    std::vector<content::ClipWriter::BonePose> bones(1);
    clip.poseForAllFrames(0, bones);
    // The model id 0xB0 ties this cluster to the level below, whose cluster entry names the same
    // id.
    m_harness->write("ui/parts.tmclsx",
        ClusterWriter()
            .model(0xB0,
                plainQuad(0, 0, 8, 8, { 0, 255, 0, 255 })
                    .bounds({ 0, 0, 0 }, { 8, 8, 0 })
                    .clipDefinition(1, 0, 3, 0)
                    .clipData(clip)
                    .touchable(true))
            .build());
    // The group is anchored at half of the 64-unit extent, which is 32, so the 8-unit quad lands
    // on 32..40 in both directions.
    m_harness->write("ui/screen.tmlvlx",
        LevelWriter()
            .extent({ 64, 64, 0 })
            .reference(LevelWriter::kClusterReference, "parts")
            .child(LevelWriter(LevelWriter::kGroup, 1)
                       .anchor({ 0.5f, 0.5f, 0 })
                       .child(LevelWriter(LevelWriter::kCluster, 2).model(0xB0).openAnimation(1)))
            .build());

    auto manager = std::make_shared<cluster::ClusterManager>(m_harness->context());
    auto level = std::make_shared<UiLevel>(m_harness->context());
    level->manager = manager;
    level->load("ui/screen.tmlvlx");
    ASSERT_TRUE(m_harness->loadAll());
    level->layout();
    // The objects are looked up only after loading, layout and opening, in that order.
    level->open();
    // 2 is the id given to the cluster entry in the level, not the model's id.
    const auto object = level->findObject(2);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->currentAnimationId(), 1u);
    EXPECT_EQ(manager->hitTest({ 36, 36 }), object);
    // x = 31 is one unit left of the quad's edge at 32, while (36, 36) is its centre.
    EXPECT_EQ(manager->hitTest({ 31, 36 }), nullptr);

    beginFrame();
    manager->render(renderer(), {});
    EXPECT_EQ(readPixel(36, 36), green);
    EXPECT_EQ(readPixel(30, 36), black);
    endFrame();

    // The open clip has no successor: the object leaves and is no longer drawn.
    manager->update(m_harness->context());
    // Four steps of 100/1000 s add up to 0.4 s, the length of four frames at 10 per second, which
    // brings the clip to its end.
    for (int i = 0; i < 4; ++i) {
        object->advance({ 100.0, 1000.0 });
    }
    EXPECT_TRUE(object->isDetached());
    beginFrame();
    manager->render(renderer(), {});
    // The same pixel was green in the earlier frame. Rendering through the same manager now leaves
    // it at the clear colour, so the detached object is no longer drawn.
    EXPECT_EQ(readPixel(36, 36), black);
    endFrame();
}

} // namespace
