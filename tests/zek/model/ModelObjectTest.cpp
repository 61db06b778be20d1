// Model objects over writer-built models with an inert renderer that records
// what each mesh object submits: lookups, colour and texture offset rules,
// bone palettes, root motion and releasing a model.

#include "../support/ContentFixtures.h"
#include "../support/NullGl.h"

#include "engine/animation/AnimationManager.h"
#include "engine/animation/AnimationRequest.h"
#include "engine/model/Mesh.h"
#include "engine/model/MeshObject.h"
#include "engine/model/Model.h"
#include "engine/model/ModelObject.h"
#include "engine/render/RenderParam.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace zek;
using content::ClipWriter;
using content::MeshWriter;
using content::ModelWriter;

namespace {

// Notes a submit and then passes it on to the renderable's own draw. A model object draws its
// meshes through this same override, so one render() call fills the list with the object and its
// visible meshes in draw order.
class RecordingRenderer : public render::Renderer {
public:
    struct Submit {
        const render::Renderable* what;
        glm::vec4 color;
        glm::vec2 uvOffset;
        glm::mat4 model;
        // The address as handed over, not a copy. It serves to tell whose palette a mesh was
        // given, and it is as short-lived as the object that owns the matrices.
        const glm::mat4* palette;
        size_t paletteSize;
    };

    RecordingRenderer()
        : Renderer(nullptr, zektest::nullGl())
    {
    }
    void drawNow(render::Renderable& renderable, const render::RenderParam& param) override
    {
        // Recorded before draw() because that call can submit further renderables. The parent thus
        // comes ahead of its meshes, which HidingAMeshObjectHidesOnlyThatPart relies on when it
        // looks at index 0.
        submits.push_back({ &renderable, param.color(), param.uvOffset(), param.modelMatrix(),
            param.bonePalette(), param.bonePaletteSize() });
        renderable.draw(*this, param);
    }
    std::vector<Submit> submits;
};

// A second mesh kind next to kPlainMesh, so that lookups can be narrowed by kind as well as by
// key.
constexpr std::uint32_t otherKind = 0x79304a92;

class ModelObjectTest : public ::testing::Test {
protected:
    std::shared_ptr<model::Model> build(const ModelWriter& writer)
    {
        auto bytes = zektest::shared(writer.build());
        // The reader is given a bare pointer and a size, so the fixture holds the bytes until the
        // test is over instead of letting them go when build() returns.
        m_keep.push_back(bytes);
        auto model = std::make_shared<model::Model>(nullptr, nullptr);
        binary::BinaryReader reader(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one. After a failed load the test therefore carries
        // on with the model as it is.
        EXPECT_TRUE(model->load(reader, m_renderer));
        return model;
    }

    // Three meshes: key 1 plain, key 2 of the other plain kind, key 1 again
    // of the other kind; mesh key 2 hangs on the child bone.
    std::shared_ptr<model::Model> threeMeshes(
        bool withSkeleton, std::array<std::uint8_t, 4> childColour = { 255, 255, 255, 255 })
    {
        ModelWriter writer;
        // Mesh key 2 names the child bone in both cases. Without the bind pose the model has no
        // bones at all and the mesh is drawn without one.
        if (withSkeleton) {
            writer.bindPose(zektest::bindPose(childColour));
        }
        writer.material(1, zektest::flatMaterial())
            .meshes({ { ModelWriter::kPlainMesh, 1, MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)) },
                { otherKind, 2,
                    MeshWriter()
                        .geometry(zektest::quad(1, 0, 0, 1, 1).bone(1))
                        .boneId(zektest::childBoneId) },
                { otherKind, 1, MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)) } });
        return build(writer);
    }

    std::shared_ptr<model::ModelObject> objectOf(std::shared_ptr<model::Model> model)
    {
        // Held by shared pointer because getOwner() of a mesh object is later compared with it.
        auto object = std::make_shared<model::ModelObject>();
        object->setModel(std::move(model));
        return object;
    }

    // The submits of mesh objects, in order.
    std::vector<RecordingRenderer::Submit> meshSubmits(
        model::ModelObject& object, const render::RenderParam& param = {})
    {
        // Drops what earlier renders left behind, so a helper call reports one render and the
        // indexes start at the first mesh.
        m_renderer.submits.clear();
        object.render(m_renderer, param);
        std::vector<RecordingRenderer::Submit> meshes;
        for (const auto& s : m_renderer.submits) {
            // The model object goes through drawNow too. Leaving it out makes the index of a
            // submit equal the index of its mesh, as long as no mesh is hidden.
            if (s.what != &object) {
                meshes.push_back(s);
            }
        }
        return meshes;
    }

    RecordingRenderer m_renderer;
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> m_keep;
};

TEST_F(ModelObjectTest, FindMeshObjectByKeyAndKind)
{
    const auto object = objectOf(threeMeshes(false));
    ASSERT_EQ(object->meshObjectCount(), 3u);
    // Zero stands for any key or any kind, and the first fit in mesh order wins. (1, 0) fits
    // meshes 0 and 2 and gives 0; (0, otherKind) fits meshes 1 and 2 and gives 1.
    EXPECT_EQ(object->findMeshObject(0, 0), object->getMeshObject(0));
    EXPECT_EQ(object->findMeshObject(1, 0), object->getMeshObject(0));
    EXPECT_EQ(object->findMeshObject(0, otherKind), object->getMeshObject(1));
    EXPECT_EQ(object->findMeshObject(1, otherKind), object->getMeshObject(2));
    // A search without a match gives null, while an index past the end throws: with three meshes,
    // 3 is the first bad one.
    EXPECT_EQ(object->findMeshObject(9, 0), nullptr);
    EXPECT_THROW(object->getMeshObject(3), std::out_of_range);
}

TEST_F(ModelObjectTest, MeshColourTimesBoneColourTimesParamColour)
{
    // Child bone colour 128/255, about 0.5.
    const auto object = objectOf(threeMeshes(true, { 128, 128, 128, 255 }));
    const auto mesh = object->findMeshObject(2, 0);
    mesh->setColor({ 1, 0, 0, 1 });
    render::RenderParam param;
    param.setColor({ 1, 1, 1, 0.5f });
    const auto submits = meshSubmits(*object, param);
    ASSERT_EQ(submits.size(), 3u);
    // Channel by channel: red is 1 * 128/255 * 1 = 0.502, which is within 0.003 of 0.5. Green and
    // blue are zero from the mesh colour, and alpha is 1 * 1 * 0.5, so those can be compared
    // exactly.
    EXPECT_NEAR(submits[1].color.r, 0.5f, 0.003f);
    EXPECT_EQ(submits[1].color.g, 0.0f);
    EXPECT_EQ(submits[1].color.b, 0.0f);
    EXPECT_EQ(submits[1].color.a, 0.5f);
    EXPECT_EQ(submits[0].color, glm::vec4(1, 1, 1, 0.5f)); // not on the bone
}

TEST_F(ModelObjectTest, AnOwnTextureOffsetReplacesTheBoneOffset)
{
    ClipWriter pose(1, 30.0f);
    pose.bone(zektest::rootBoneId, 0).bone(zektest::childBoneId, 0);
    std::vector<ClipWriter::BonePose> bones(2);
    // The offset goes to the child bone alone. Both meshes below hang on that bone, so what sets
    // their results apart is the offset given to the second object.
    bones[1].textureOffset = { 0.25f, 0.5f };
    pose.poseForAllFrames(ClipWriter::kTextureOffset, bones);
    const auto object = objectOf(
        build(ModelWriter()
                  .bindPose(pose)
                  .material(1, zektest::flatMaterial())
                  .meshes({
                      { ModelWriter::kPlainMesh, 1,
                          MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)).boneId(zektest::childBoneId) },
                      { ModelWriter::kPlainMesh, 2,
                          MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)).boneId(zektest::childBoneId) },
                  })));
    // Chosen so that replacing and adding differ: a sum with the bone's offset would be (0.375,
    // 0.5). The zero in y also has to win over the bone's 0.5, so the pair is replaced as a whole.
    object->findMeshObject(2, 0)->setUvOffset(0.125f, 0.0f);
    const auto submits = meshSubmits(*object);
    ASSERT_EQ(submits.size(), 2u);
    EXPECT_EQ(submits[0].uvOffset, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(submits[1].uvOffset, glm::vec2(0.125f, 0.0f));
}

TEST_F(ModelObjectTest, HidingAMeshObjectHidesOnlyThatPart)
{
    const auto object = objectOf(threeMeshes(false));
    object->getMeshObject(1)->setVisible(false);
    // Rendered directly and not through meshSubmits, because the submit of the object itself is
    // counted here.
    m_renderer.submits.clear();
    object->render(m_renderer, {});
    ASSERT_EQ(m_renderer.submits.size(), 3u); // the object and two meshes
    EXPECT_EQ(m_renderer.submits[0].what, object.get());
    EXPECT_EQ(m_renderer.submits[2].what, object->getMeshObject(2).get());
}

TEST_F(ModelObjectTest, BonePaletteOnlyWithASkeleton)
{
    const auto plain = objectOf(threeMeshes(false));
    EXPECT_TRUE(plain->boneMatrices().empty());
    for (const auto& s : meshSubmits(*plain)) {
        EXPECT_EQ(s.palette, nullptr);
    }
    const auto skinned = objectOf(threeMeshes(true));
    ASSERT_EQ(skinned->boneMatrices().size(), 2u);
    for (const auto& s : meshSubmits(*skinned)) {
        // Compared by address: the meshes share the object's own skin matrices, and those without
        // a bone id (indexes 0 and 2) get the full palette as well.
        EXPECT_EQ(s.palette, skinned->skinMatrices().data());
        EXPECT_EQ(s.paletteSize, 2u);
    }
    // In the bind pose every skin matrix is the identity.
    EXPECT_EQ(skinned->skinMatrices()[1], glm::mat4(1.0f));
}

TEST_F(ModelObjectTest, RootMotionMovesTheLocatorAndIsNotDrawnTwice)
{
    // The root bone moves by (0, 0, 10) a frame.
    ClipWriter walk(3, 10.0f);
    walk.bone(zektest::rootBoneId, 0).bone(zektest::childBoneId, 0);
    std::vector<ClipWriter::BonePose> bones(2);
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        bones[0].translation = { 0, 0, 10.0f * static_cast<float>(frame) };
        walk.pose(frame, 0, bones);
    }
    auto clip = zektest::shared(walk.build());
    m_keep.push_back(clip);

    const auto object = objectOf(threeMeshes(true));
    object->setRootBoneId(zektest::rootBoneId);
    // Index 0 shows that the id was found in the model's skeleton, which the root motion below
    // depends on.
    ASSERT_EQ(object->rootBoneIndex(), 0);
    animation::AnimationRequest request;
    ASSERT_NE(object->getAnimationManager().play(animation::ClipData(*clip, clip), request), nullptr);
    // Called for its side effect and not for its result: it sets the pose from which the next
    // motion is measured, here z = 0.
    object->getAnimationManager().rootMotion(zektest::rootBoneId); // start from frame 0
    // At 10 frames a second, 100 ms is one frame, so the root goes from z = 0 to z = 10 and the
    // locator takes over that difference.
    object->advance({ 100.0, 1000.0 });
    EXPECT_NEAR(object->locator().getPosition().z, 10.0f, 1e-5f);
    const auto submits = meshSubmits(*object);
    ASSERT_FALSE(submits.empty());
    // Locator (+10) times the inverse of the root bone (+10): no second move.
    EXPECT_NEAR(submits[0].model[3][2], 0.0f, 1e-5f);
}

TEST_F(ModelObjectTest, SettingAModelTwiceKeepsOnlyTheSecond)
{
    const auto object = objectOf(threeMeshes(true));
    // Differs from the first model in mesh count, key and skeleton, so anything left over from the
    // first shows up: three objects instead of one, or two bone matrices instead of none.
    const auto second = build(
        ModelWriter()
            .material(1, zektest::flatMaterial())
            .meshes({ { ModelWriter::kPlainMesh, 5, MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)) } }));
    object->setModel(second);
    ASSERT_EQ(object->meshObjectCount(), 1u);
    EXPECT_EQ(object->getMeshObject(0)->getMeshKey(), 5u);
    EXPECT_TRUE(object->boneMatrices().empty());
    EXPECT_EQ(object->getMeshObject(0)->getOwner(), object);

    // Without a model nothing is drawn.
    object->setModel(nullptr);
    // Even the object's own submit must be missing here, so the list is checked unfiltered.
    m_renderer.submits.clear();
    object->render(m_renderer, {});
    EXPECT_TRUE(m_renderer.submits.empty());
}

TEST_F(ModelObjectTest, TranslateLocalMovesInTheObjectsAxes)
{
    model::ModelObject object;
    // A quarter turn about z takes the object's x axis to world y. The step of 2 along x therefore
    // ends at (1, 2, 0); applied in world axes it would end at (3, 0, 0).
    object.locator().setRotationAndPosition(
        glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)), { 1, 0, 0 });
    glm::mat4 step(1.0f);
    // Column 3 holds the translation, and its w has to stay 1 for the matrix to remain a plain
    // move.
    step[3] = glm::vec4(2, 0, 0, 1);
    object.translateLocal(step);
    EXPECT_NEAR(object.locator().getPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(object.locator().getPosition().y, 2.0f, 1e-5f);
}

} // namespace
