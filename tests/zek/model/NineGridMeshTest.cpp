// Nine-grid objects write stretch matrices for the bones after the mesh's
// bone, into a palette copy for the draw; and the vertex bone weights every
// rectangle builder uses.

#include "../support/ContentFixtures.h"
#include "../support/NullGl.h"

#include "content/UserMeshWriter.h"
#include "engine/model/Model.h"

#include "engine/model/Geometry.h"
#include "engine/model/NineGridMesh.h"
#include "engine/model/NineGridMeshObject.h"
#include "engine/model/Vertex.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

using namespace zek;
using model::NineGridMeshObject;

namespace {

// Keeps the palette each draw was given.
class RecordingGeometry : public model::Geometry {
public:
    void draw(render::Renderer&, const render::RenderParam& param) override
    {
        ++draws;
        palette.assign(param.bonePalette(), param.bonePalette() + param.bonePaletteSize());
    }
    int draws = 0;
    std::vector<glm::mat4> palette;
};

} // namespace

TEST(NineGridMeshObject, StretchFactors)
{
    struct Case {
        float scale;
        float border;
        float expected;
    };
    const Case cases[] = {
        { 3.0f, 0.1f, (3.0f - 0.2f) / (0.8f * 3.0f) }, // 1.1667
        { 0.5f, 0.1f, 1.0f }, // scaled down: the panel scales evenly
        { 1.0f, 0.1f, 1.0f },
        { 3.0f, 0.0f, 1.0f }, // no border
        { 3.0f, 0.5f, 1.0f }, // no inner part: no division by zero
        { 3.0f, 0.7f, 1.0f },
        { 0.0f, 0.1f, 1.0f },
        { -2.0f, 0.1f, 1.0f },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(NineGridMeshObject::stretchFactor(c.scale, c.border), c.expected, 1e-5f)
            << c.scale << " " << c.border;
    }
}

TEST(NineGridMeshObject, WritesTheStretchBonesIntoThePaletteOfTheDraw)
{
    // A model with two bones and a nine-grid mesh on the second (index 1).
    content::UserMeshWriter chunks;
    chunks.border(0.1f, 0.1f);
    content::MeshWriter gridMesh;
    gridMesh.boneId(zektest::childBoneId);
    chunks.addTo(gridMesh);
    const auto bytes
        = zektest::shared(content::ModelWriter()
                              .bindPose(zektest::bindPose())
                              .meshes({ { content::UserMeshWriter::kNineGridMesh, 1, gridMesh } })
                              .build());
    render::Renderer renderer(nullptr, zektest::nullGl());
    auto model = std::make_shared<model::Model>(nullptr, nullptr);
    binary::BinaryReader reader(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
    ASSERT_TRUE(model->load(reader, renderer));
    const auto mesh = std::dynamic_pointer_cast<model::NineGridMesh>(model->meshes().at(0));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->boneIndex(), 1);
    auto geometry = std::make_shared<RecordingGeometry>();
    mesh->addGeometry(geometry);
    const auto object = std::static_pointer_cast<NineGridMeshObject>(mesh->createObject(nullptr));

    // Scaled 3 along x by the bone: x stretches, y does not.
    std::vector<glm::mat4> palette(5, glm::mat4(1.0f));
    palette[1] = glm::scale(glm::mat4(1.0f), glm::vec3(3.0f, 1.0f, 1.0f));
    const std::vector<glm::mat4> before = palette;
    render::RenderParam param;
    param.setBonePalette(palette.data(), palette.size());
    object->draw(renderer, param);
    ASSERT_EQ(geometry->draws, 1);
    ASSERT_EQ(geometry->palette.size(), 5u);
    const float kx = (3.0f - 0.2f) / (0.8f * 3.0f);
    const glm::mat4 expected[3] = { palette[1] * glm::scale(glm::mat4(1.0f), { kx, 1, 1 }), palette[1],
        palette[1] * glm::scale(glm::mat4(1.0f), { kx, 1, 1 }) };
    for (int i = 0; i < 3; ++i) {
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                EXPECT_NEAR(geometry->palette[2 + i][column][row], expected[i][column][row], 1e-5f) << i;
            }
        }
    }
    EXPECT_EQ(geometry->palette[0], palette[0]);
    EXPECT_EQ(palette, before); // the given palette is left as it was

    // The object's scale counts too: 0.5 overall gives no stretch at all.
    render::RenderParam shrunk(param);
    shrunk.setModelMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(0.5f / 3.0f, 0.5f, 1.0f)));
    object->draw(renderer, shrunk);
    EXPECT_EQ(geometry->palette[4], palette[1]);

    // A palette that does not reach bone 1 + 3, or none at all: not drawn.
    render::RenderParam shortPalette;
    shortPalette.setBonePalette(palette.data(), 4);
    object->draw(renderer, shortPalette);
    object->draw(renderer, render::RenderParam());
    EXPECT_EQ(geometry->draws, 2);
}

TEST(VertexBoneWeight, SlotsFillThenTheLightestIsReplaced)
{
    model::Vertex vertex;
    vertex.addBoneWeight(3, 1.0f);
    EXPECT_EQ(
        std::vector<int>(vertex.boneIndexes, vertex.boneIndexes + 4), (std::vector<int> { 3, 0, 0, 0 }));
    EXPECT_EQ(
        std::vector<int>(vertex.boneWeights, vertex.boneWeights + 4), (std::vector<int> { 255, 0, 0, 0 }));

    model::Vertex half;
    half.addBoneWeight(1, 0.5f);
    EXPECT_EQ(half.boneWeights[0], 127);

    model::Vertex full;
    for (std::uint8_t bone = 1; bone <= 4; ++bone) {
        full.addBoneWeight(bone, 0.1f * bone); // 25, 51, 76, 102
    }
    EXPECT_EQ(
        std::vector<int>(full.boneWeights, full.boneWeights + 4), (std::vector<int> { 25, 51, 76, 102 }));
    full.addBoneWeight(9, 0.5f); // 127 replaces bone 1's 25, then all rescale
    EXPECT_EQ(full.boneIndexes[0], 9);
    int sum = 0;
    for (const std::uint8_t w : full.boneWeights) {
        sum += w;
    }
    EXPECT_LE(sum, 255);
    EXPECT_GE(sum, 251);
    EXPECT_GT(full.boneWeights[0], full.boneWeights[3]);

    // A weight no heavier than the lightest leaves the bones, then rescales.
    model::Vertex kept = full;
    kept.addBoneWeight(7, 0.0f);
    EXPECT_EQ(std::vector<int>(kept.boneIndexes, kept.boneIndexes + 4),
        std::vector<int>(full.boneIndexes, full.boneIndexes + 4));
    // Out-of-range weights are clamped, never wrapped.
    model::Vertex clamped;
    clamped.addBoneWeight(2, 7.0f);
    clamped.addBoneWeight(5, -1.0f);
    EXPECT_EQ(clamped.boneWeights[0], 255);
    EXPECT_EQ(clamped.boneWeights[1], 0);
}
