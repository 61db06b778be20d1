// Reading model archives: entry order, mesh kinds, texture descriptions, the
// bind pose and the checks of every count and index against the entry.

#include "../support/ContentFixtures.h"
#include "../support/NullGl.h"

#include "engine/model/Geometry.h"
#include "engine/model/Mesh.h"
#include "engine/model/Model.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"

#include <gtest/gtest.h>

using namespace zek;
using content::GeometryWriter;
using content::MeshWriter;
using content::ModelWriter;

namespace {

// Builds an archive in memory and loads it into a fresh model over a GL table that does nothing,
// so that the tests can look at the parsed result.
class ModelLoadTest : public ::testing::Test {
protected:
    // Loads the archive into a new model; answers the loader's result.
    bool load(const ModelWriter& writer)
    {
        m_bytes = zektest::shared(writer.build());
        // A new model for each load, so a second load within one test starts with nothing left
        // from the first.
        m_model = std::make_shared<model::Model>(nullptr, nullptr);
        binary::BinaryReader reader(m_bytes->data(), static_cast<std::uint32_t>(m_bytes->size()));
        return m_model->load(reader, m_renderer);
    }

    model::Model& model() { return *m_model; }

    render::Renderer m_renderer { nullptr, zektest::nullGl() };
    // The reader gets only a pointer into these bytes, and a loaded model may refer to them later.
    // They are held here until the next load replaces them, and the model, declared after them, is
    // destroyed first.
    std::shared_ptr<std::vector<std::uint8_t>> m_bytes;
    std::shared_ptr<model::Model> m_model;
};

// Wraps one geometry into a mesh entry without a bone id or visibility chunk.
ModelWriter::MeshEntry meshOf(const GeometryWriter& geometry, std::uint32_t key = 0x77,
    std::uint32_t tag = ModelWriter::kPlainMesh)
{
    return { tag, key, MeshWriter().geometry(geometry) };
}

TEST_F(ModelLoadTest, MaterialsBeforeMeshesGiveGeometriesTheirMaterial)
{
    ASSERT_TRUE(load(ModelWriter().material(1, zektest::flatMaterial()).meshes({ meshOf(zektest::quad(1, 0, 0, 1, 1)) })));
    ASSERT_EQ(model().meshes().size(), 1u);
    const auto& geometry = model().meshes()[0]->geometries().at(0);
    EXPECT_EQ(geometry->material(), model().findMaterial(1));
    EXPECT_EQ(geometry->indexCount(), 6u);
    EXPECT_EQ(geometry->primitive(), static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_EQ(geometry->boundsFlags(), model::Geometry::minimumFlag | model::Geometry::maximumFlag);
    // Four vertices of 36 bytes and six 16-bit indices: 144 + 12 = 156 bytes.
    EXPECT_EQ(model().bufferBytes(), 4u * 36u + 6u * 2u);
    EXPECT_EQ(model().findMaterial(1)->programId(), render::Renderer::flatProgramId);
}

TEST_F(ModelLoadTest, AMeshArchiveBeforeItsMaterialsGivesGeometriesWithoutMaterial)
{
    ASSERT_TRUE(load(ModelWriter().meshes({ meshOf(zektest::quad(1, 0, 0, 1, 1)) }).material(1, zektest::flatMaterial())));
    // Entries are handled in archive order, and a geometry looks for its material while it is
    // being read. Finding none is not an error: the load succeeds, but the geometry stays empty,
    // uploads nothing and is not filled in when the material arrives later.
    const auto& geometry = model().meshes().at(0)->geometries().at(0);
    EXPECT_EQ(geometry->material(), nullptr);
    EXPECT_EQ(geometry->indexCount(), 0u);
    EXPECT_EQ(model().bufferBytes(), 0u);
}

TEST_F(ModelLoadTest, MeshKindsOfTheMeshArchive)
{
    ASSERT_TRUE(load(ModelWriter().material(1, zektest::flatMaterial()).meshes({
        meshOf(zektest::quad(1, 0, 0, 1, 1), 10, ModelWriter::kPlainMesh),
        meshOf(zektest::quad(1, 0, 0, 1, 1), 11, model::Model::meshArchiveTag),
    })));
    ASSERT_EQ(model().meshes().size(), 2u);
    EXPECT_EQ(model().meshes()[0]->key(), 10u);
    EXPECT_EQ(model().meshes()[1]->type(), model::Model::meshArchiveTag);

    // A tag without a mesh kind fails the entry; the meshes before it stay.
    EXPECT_FALSE(load(ModelWriter().material(1, zektest::flatMaterial()).meshes({
        meshOf(zektest::quad(1, 0, 0, 1, 1), 10),
        meshOf(zektest::quad(1, 0, 0, 1, 1), 11, 0x12345678),
        meshOf(zektest::quad(1, 0, 0, 1, 1), 12),
    })));
    // Only the mesh with key 10 is left. Reading stops at the unknown tag, so the third mesh is
    // not loaded although its own tag is valid.
    EXPECT_EQ(model().meshes().size(), 1u);
}

TEST_F(ModelLoadTest, TextureDescriptionWordsPickFilteringAndWrapping)
{
    ASSERT_TRUE(load(ModelWriter()
            .texture({ false, false, false, false }, "near")
            .texture({ true, true, true, true }, "far")));
    ASSERT_EQ(model().textures()->size(), 2u);
    // Textures keep archive order. With all flags off the result is nearest filtering and repeat;
    // with all on it is linear filtering and clamping to the edge.
    const auto& nearest = *model().textures()->at(0);
    EXPECT_EQ(nearest.name(), "near");
    EXPECT_EQ(nearest.magFilter(), static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(nearest.minFilter(), static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(nearest.wrapS(), static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(nearest.wrapT(), static_cast<GLenum>(GL_REPEAT));
    const auto& linear = *model().textures()->at(1);
    EXPECT_EQ(linear.magFilter(), static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(linear.minFilter(), static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(linear.wrapS(), static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(linear.wrapT(), static_cast<GLenum>(GL_CLAMP_TO_EDGE));
}

TEST_F(ModelLoadTest, TextureNamesAreBoundedByTheirEntry)
{
    // No NUL: the name ends with the entry, and nothing past it is read.
    const std::vector<std::uint8_t> unterminated = { 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 't', 'i', 'l' };
    // The entry is four 32-bit words, 16 bytes, followed by the three characters of the name. The
    // failing case below has 15 bytes, one short of the words.
    ASSERT_TRUE(load(ModelWriter().entry(model::Model::textureTag, 0, unterminated)));
    EXPECT_EQ(model().textures()->at(0)->name(), "til");
    // Fewer than the four words fails the entry.
    EXPECT_FALSE(load(ModelWriter().entry(model::Model::textureTag, 0, std::vector<std::uint8_t>(15, 0))));
}

TEST_F(ModelLoadTest, WithoutBindPoseBoneCountIsZeroAndBoneIdsMapToZero)
{
    ASSERT_TRUE(load(ModelWriter().material(1, zektest::flatMaterial()).meshes({
        { ModelWriter::kPlainMesh, 1, MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)).boneId(zektest::childBoneId) },
    })));
    EXPECT_EQ(model().boneCount(), 0u);
    // With no skeleton, a bone id maps to 0 instead of a "not found" value, so 0 alone does not
    // prove that the bone exists.
    EXPECT_EQ(model().boneIndexOf(zektest::childBoneId), 0);
    EXPECT_EQ(model().meshes()[0]->boneIndex(), 0);
}

TEST_F(ModelLoadTest, BindPoseGivesBoneIndicesAndInverseBindMatrices)
{
    content::ClipWriter pose(1, 30.0f);
    pose.bone(zektest::rootBoneId, 0).bone(zektest::childBoneId, 0);
    std::vector<content::ClipWriter::BonePose> bones(2);
    // Only the second bone is moved, 5 up. Its inverse bind matrix must undo that, which is the -5
    // checked in column 3, row 1.
    bones[1].translation = { 0.0f, 5.0f, 0.0f };
    pose.poseForAllFrames(0, bones);
    ASSERT_TRUE(load(ModelWriter().bindPose(pose).material(1, zektest::flatMaterial()).meshes({
        { ModelWriter::kPlainMesh, 1, MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1).bone(1)).boneId(zektest::childBoneId) },
        { ModelWriter::kPlainMesh, 2, MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)).boneId(0x999) },
    })));
    EXPECT_EQ(model().boneCount(), 2u);
    EXPECT_EQ(model().meshes()[0]->boneIndex(), 1);
    // With a skeleton of two bones, an unknown id gives 2, one past the last valid index. Code
    // that indexes by bone has to check the range first.
    EXPECT_EQ(model().meshes()[1]->boneIndex(), 2); // no such bone: the bone count
    ASSERT_EQ(model().inverseBindMatrices().size(), 2u);
    EXPECT_FLOAT_EQ(model().inverseBindMatrices()[1][3][1], -5.0f);
    EXPECT_EQ(model().meshes()[0]->geometries()[0]->boneList(), std::vector<std::uint32_t> { 1 });
}

TEST_F(ModelLoadTest, MeshChunks)
{
    ASSERT_TRUE(load(ModelWriter().material(1, zektest::flatMaterial()).meshes({
        { ModelWriter::kPlainMesh, 1, MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)).visible(false) },
        { ModelWriter::kPlainMesh, 2,
            MeshWriter().entry(binary::kChunkListTag, 0,
                content::ChunkListWriter().end().chunk(model::Mesh::visibleChunk).u32(0).bytes()) },
    })));
    EXPECT_FALSE(model().meshes()[0]->isMeshVisible());
    // A list that starts with id 0 sets nothing.
    EXPECT_TRUE(model().meshes()[1]->isMeshVisible());
    // No bone id was read for this mesh, so it keeps -1. That differs from an id that was read but
    // not found, which gives 0 without a skeleton and the bone count with one.
    EXPECT_EQ(model().meshes()[1]->boneIndex(), -1);
}

// Geometry entries whose counts or indices do not fit: the geometry stays
// empty and the load fails instead of reading past the entry.
TEST_F(ModelLoadTest, DamagedGeometryIsRefused)
{
    struct Case {
        const char* what;
        GeometryWriter geometry;
    };
    // The quad has 4 vertices and 6 indices and the skeleton has 2 bones, so 5 vertices, 7
    // indices, index 4 and bone 2 are each the first value out of range. The huge count would need
    // 0x10000000 * 36 bytes, more than 32 bits can hold, so a size computed in 32 bits would wrap.
    const Case cases[] = {
        { "vertex count past the entry", zektest::quad(1, 0, 0, 1, 1).declareVertexCount(5) },
        { "huge vertex count", zektest::quad(1, 0, 0, 1, 1).declareVertexCount(0x10000000) },
        { "index count past the entry", zektest::quad(1, 0, 0, 1, 1).declareIndexCount(7) },
        { "index at the vertex count", zektest::quad(1, 0, 0, 1, 1).index(4) },
        { "bone count past the entry", zektest::quad(1, 0, 0, 1, 1).declareBoneCount(1000) },
        { "more than 64 bones", [] {
              GeometryWriter g = zektest::quad(1, 0, 0, 1, 1);
              // Bone 0 exists, so each item is valid by itself and only the limit of 64 can refuse
              // this list.
              for (int i = 0; i < 65; ++i)
                  g.bone(0);
              return g;
          }() },
        { "bone beyond the skeleton", zektest::quad(1, 0, 0, 1, 1).bone(2) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(load(ModelWriter().bindPose(zektest::bindPose()).material(1, zektest::flatMaterial()).meshes({ meshOf(c.geometry) })));
        // A refused geometry takes its whole mesh with it, and no buffer bytes are counted for it.
        ASSERT_EQ(model().meshes().size(), 0u);
        EXPECT_EQ(model().bufferBytes(), 0u);
    }
    // Every prefix of a good entry is refused, none read past.
    const std::vector<std::uint8_t> whole = zektest::quad(1, 0, 0, 1, 1).bytes();
    // Steps of 7 put the cuts inside 4-byte fields as well as between them, starting with an empty
    // entry. The complete entry is left out, since that one would load.
    for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(load(ModelWriter().material(1, zektest::flatMaterial()).meshes(
            { { ModelWriter::kPlainMesh, 1, MeshWriter().entry(model::Geometry::entryTag, 0, part) } })))
            << "cut at " << cut;
    }
}

TEST_F(ModelLoadTest, BoundsAndUnknownEntries)
{
    ASSERT_TRUE(load(ModelWriter().bounds({ -1, -2, -3 }, { 4, 5, 6 })));
    // 3 is the minimum and maximum flags together.
    EXPECT_EQ(model().boundsFlags(), 3u);
    EXPECT_FLOAT_EQ(model().boundsMaximum().y, 5.0f);
    EXPECT_FALSE(load(ModelWriter().boundsMinimumOnly({ 0, 0, 0 })));
    // A minimum without its maximum fails the load and sets neither flag.
    EXPECT_EQ(model().boundsFlags(), 0u);
    // A plain model accepts no chunk and no entry the table does not list.
    EXPECT_FALSE(load(ModelWriter().chunkList(content::ChunkListWriter().chunk(0x01927f5f).u32(1).end())));
    // The entry's content is irrelevant here: its tag alone makes the load fail.
    EXPECT_FALSE(load(ModelWriter().entry(0x2d6bfcb3, 1, std::vector<std::uint8_t>(12, 0))));
}

TEST_F(ModelLoadTest, PhysicsBlockAndBindPoseAreRead)
{
    // The physics block and the bind pose point into the file bytes; the model keeps them.
    content::ArchiveWriter physics;
    // One small entry is enough to make the block non-empty; the test does not look at what it
    // holds.
    physics.entry(0x3ec8fe5d, 0, std::vector<std::uint8_t>(12, 0));
    ASSERT_TRUE(load(ModelWriter().physics(physics).bindPose(zektest::bindPose())));
    EXPECT_FALSE(model().physicsArchive().empty());
    // The bind pose follows the physics block in the archive, so this also shows that reading went
    // on after the block.
    EXPECT_EQ(model().boneCount(), 2u);
}

} // namespace
