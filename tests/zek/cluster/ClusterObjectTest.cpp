// Cluster models read directly from writer-built archives and their objects:
// clip chains, detaching, hit tests and element access by mesh id.

#include "../support/ContentFixtures.h"
#include "../support/NullGl.h"
#include "content/UserMeshWriter.h"

#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/NineGridMeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "engine/util/Duration.h"

#include <gtest/gtest.h>

using namespace zek;
using content::ClipWriter;
using content::ModelWriter;
using content::UserMeshWriter;

namespace {

constexpr std::uint32_t idle = 0x10; // frames 0-3, loops
constexpr std::uint32_t enter = 0x20; // frames 0-3, then idle
constexpr std::uint32_t leave = 0x30; // frames 4-7, then nothing
constexpr std::uint32_t broken = 0x40; // names a clip that does not exist

// One pose answers all eight frames, because these tests look at when clips end and not at how
// they move.
ClipWriter eightFrames()
{
    ClipWriter clip(8, 10.0f);
    clip.bone(zektest::rootBoneId, 0);
    std::vector<ClipWriter::BonePose> bones(1);
    clip.poseForAllFrames(0, bones);
    return clip;
}

// The model most tests share: a 100 by 50 box, four clip ids and two plain meshes. A clip
// definition gives id, first frame, last frame and the id that follows, where 0 means nothing
// follows.
ModelWriter clusterModel(bool touchable = true)
{
    ModelWriter writer;
    writer.bounds({ 0, 0, 0 }, { 100, 50, 0 })
        .clipDefinition(idle, 0, 3, idle)
        .clipDefinition(enter, 0, 3, idle)
        .clipDefinition(leave, 4, 7, 0)
        .clipDefinition(leave, 0, 1, 0) // a second definition of an id is ignored
        .clipDefinition(broken, 0, 3, 0x99)
        .clipData(eightFrames())
        .material(1, zektest::flatMaterial())
        .meshes({ { ModelWriter::kPlainMesh, 0xA,
                      content::MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)) },
            { ModelWriter::kPlainMesh, 0xB, content::MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)) } });
    writer.touchable(touchable);
    return writer;
}

// Loads written models into clusters and lets one manager make objects from them. Nothing is
// drawn, so the renderer runs on the null GL table.
class ClusterObjectTest : public ::testing::Test {
protected:
    std::shared_ptr<cluster::Cluster> build(const ModelWriter& writer, std::uint32_t id = 7)
    {
        auto bytes = zektest::shared(writer.build());
        // The fixture holds on to the bytes until the test is over, so a cluster may go on
        // referring to them.
        m_keep.push_back(bytes);
        auto cluster = std::make_shared<cluster::Cluster>(nullptr, nullptr);
        cluster->setId(id);
        binary::BinaryReader reader(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
        // Stored and not asserted, because some tests expect the load to fail. Each build
        // overwrites it, so it must be checked before the next one.
        m_lastLoad = cluster->load(reader, m_renderer);
        return cluster;
    }

    std::shared_ptr<cluster::ClusterObject> object(bool touchable = true)
    {
        // The manager also takes the new object as its child, which is why childCount and the
        // manager's hit test see it.
        return m_manager->makeObject(build(clusterModel(touchable)));
    }

    // Advances by whole frames of the 10 fps clip.
    static void frames(cluster::ClusterObject& object, int count)
    {
        for (int i = 0; i < count; ++i) {
            // 100/1000 of a second is one frame at 10 frames per second. Single steps let a chain
            // change clips at the frame where it is due.
            object.advance({ 100.0, 1000.0 });
        }
    }

    render::Renderer m_renderer { nullptr, zektest::nullGl() };
    std::shared_ptr<cluster::ClusterManager> m_manager = std::make_shared<cluster::ClusterManager>(nullptr);
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> m_keep;
    bool m_lastLoad = false;
};

TEST_F(ClusterObjectTest, ClusterEntriesAreRead)
{
    const auto cluster = build(clusterModel());
    EXPECT_TRUE(m_lastLoad);
    EXPECT_TRUE(cluster->isTouchable());
    EXPECT_TRUE(cluster->hasClipData());
    ASSERT_TRUE(cluster->findClipDefinition(leave));
    EXPECT_EQ(cluster->findClipDefinition(leave)->start, 4u); // the first definition wins
    EXPECT_FALSE(cluster->findClipDefinition(0x55));
    EXPECT_EQ(cluster->meshes().size(), 2u);
    // The entry's value counts, not just its presence.
    EXPECT_FALSE(build(ModelWriter().touchable(false))->isTouchable());
}

TEST_F(ClusterObjectTest, NestedArchivesGoThroughTheSameEntryHandling)
{
    const auto cluster
        = build(ModelWriter().nested(ModelWriter().clipDefinition(idle, 0, 3, idle).touchable(true)));
    EXPECT_TRUE(m_lastLoad);
    EXPECT_TRUE(cluster->isTouchable());
    EXPECT_TRUE(cluster->findClipDefinition(idle));

    // An archive nested past the loader's depth bound fails instead of exhausting the stack.
    ModelWriter deep = ModelWriter().touchable(true);
    // Each round wraps the model built so far in one more archive, which gives 200 levels.
    for (int i = 0; i < 200; ++i) {
        deep = ModelWriter().nested(deep);
    }
    build(deep);
    EXPECT_FALSE(m_lastLoad);
}

// Each visit to the archive opens it twice more, so without a bound the walk would not end.
TEST_F(ClusterObjectTest, NestedArchivesPointingBackAtThemselvesAreBounded)
{
    // An archive of two nested-archive entries that both cover the archive itself.
    std::vector<std::uint8_t> bytes(44, 0);
    // Writes a 32-bit word with the low byte first, as the archive stores it.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The count of 2 goes to byte 8. The 44 bytes are 12 of header and two rows of 16, with no
    // data behind them.
    put(8, 2);
    for (std::size_t row = 0; row < 2; ++row) {
        put(12 + 16 * row, cluster::Cluster::nestedArchiveTag);
        // The offset word stays 0, so with size 44 the window is the complete archive, header
        // included.
        put(24 + 16 * row, 44);
    }
    auto cluster = std::make_shared<cluster::Cluster>(nullptr, nullptr);
    binary::BinaryReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_FALSE(cluster->load(reader, m_renderer)); // ends at the entry bound
}

TEST_F(ClusterObjectTest, AClipThatNamesItselfLoopsAndNeverDetaches)
{
    const auto o = object();
    ASSERT_TRUE(o->playAnimation(idle));
    // Forty steps are ten rounds of the four-frame clip, enough for a wrong ending to show.
    frames(*o, 40);
    EXPECT_FALSE(o->isDetached());
    EXPECT_EQ(o->currentAnimationId(), idle);
    EXPECT_EQ(m_manager->childCount(), 1u);
}

TEST_F(ClusterObjectTest, AChainPlaysItsNextClipAndAClipWithoutSuccessorDetaches)
{
    const auto o = object();
    ASSERT_TRUE(o->playAnimation(enter));
    EXPECT_EQ(o->getId(), 7u);
    // Four steps use up frames 0 to 3; the successor takes over on the last of them.
    frames(*o, 4);
    EXPECT_EQ(o->currentAnimationId(), idle);
    EXPECT_EQ(o->nextAnimationId(), idle);

    ASSERT_TRUE(o->playAnimation(leave));
    frames(*o, 4);
    EXPECT_TRUE(o->isDetached());
    // The manager has let go of the object; it is still usable here because the test holds its own
    // pointer.
    EXPECT_EQ(m_manager->childCount(), 0u);
    EXPECT_EQ(o->getOwner(), nullptr);
}

TEST_F(ClusterObjectTest, AnUnknownClipIsRefusedAndThePreviousChainGoesOn)
{
    const auto o = object();
    ASSERT_TRUE(o->playAnimation(enter));
    // The id is checked before anything changes, so the running clip and its successor are
    // untouched.
    EXPECT_FALSE(o->playAnimation(0x55));
    EXPECT_EQ(o->currentAnimationId(), enter);
    frames(*o, 4);
    EXPECT_EQ(o->currentAnimationId(), idle);

    // Without clip data nothing plays.
    const auto bare = m_manager->makeObject(build(ModelWriter().clipDefinition(idle, 0, 3, idle)));
    // The definition exists, but there are no frames to play it from.
    EXPECT_FALSE(bare->playAnimation(idle));
}

// With the object at 10, 20 the box covers x from 10 up to but not including 110, and y from 20 up
// to 70 in the same way.
TEST_F(ClusterObjectTest, HitTestEdgesAndConditions)
{
    const auto o = object();
    o->locator().setPosition({ 10.0f, 20.0f, 0.0f });
    // Starts at a value no hit at the corner gives, so the 0, 0 below must have been written by
    // the call.
    glm::vec2 local { -1.0f };
    EXPECT_TRUE(o->hitTest({ 10.0f, 20.0f }, &local)); // the minimum edge hits
    EXPECT_EQ(local, glm::vec2(0.0f, 0.0f));
    EXPECT_TRUE(o->hitTest({ 109.9f, 69.9f }));
    EXPECT_FALSE(o->hitTest({ 110.0f, 30.0f })); // the maximum edge does not
    EXPECT_FALSE(o->hitTest({ 50.0f, 70.0f }));
    EXPECT_FALSE(o->hitTest({ 9.9f, 30.0f }));

    o->setVisible(false);
    EXPECT_FALSE(o->hitTest({ 50.0f, 30.0f }));
    // The point is inside the box, so only the touchable flag can cause the miss.
    EXPECT_FALSE(object(false)->hitTest({ 5.0f, 5.0f }));
    const auto minimumOnly
        = m_manager->makeObject(build(ModelWriter().boundsMinimumOnly({ 0, 0, 0 }).touchable(true)));
    // A box needs both corners; the minimum alone makes nothing to hit.
    EXPECT_FALSE(minimumOnly->hitTest({ 0.0f, 0.0f }));
}

TEST_F(ClusterObjectTest, TheManagerAnswersTheLastObjectHit)
{
    const auto below = object();
    const auto above = object();
    // The boxes now overlap from x = 50 to 100, and 60, 10 lies in both. The later object wins,
    // with local coordinates 60 - 50 = 10 and 10.
    above->locator().setPosition({ 50.0f, 0.0f, 0.0f });
    glm::vec2 local;
    EXPECT_EQ(m_manager->hitTest({ 60.0f, 10.0f }, &local), above);
    EXPECT_EQ(local, glm::vec2(10.0f, 10.0f));
    EXPECT_EQ(m_manager->hitTest({ 20.0f, 10.0f }), below);
    EXPECT_EQ(m_manager->hitTest({ 500.0f, 10.0f }), nullptr);
}

TEST_F(ClusterObjectTest, MeshesAreReachedByTheirId)
{
    const auto o = object();
    EXPECT_EQ(o->setVisible(0x99, false), nullptr);
    // The setter answers the mesh it changed, or null for an id no mesh has.
    const auto b = o->setVisible(0xB, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getMeshKey(), 0xBu);
    EXPECT_FALSE(b->isVisible());
    o->setVisible(0xB, true);
    // Hidden is kept apart from visible, so clearing it brings back the earlier state without
    // another setVisible.
    o->setHidden(0xB, true);
    EXPECT_FALSE(b->isVisible()); // hidden overrides visible
    o->setHidden(0xB, false);
    EXPECT_TRUE(b->isVisible());
    // The other mesh was not affected by any of these calls.
    EXPECT_TRUE(o->findMeshObject(0xA, 0)->isVisible());
}

TEST_F(ClusterObjectTest, TextAndUserMeshesAreReachedByIdOrAsTheFirstOfTheirKind)
{
    content::MeshWriter grid;
    UserMeshWriter().border(0.1f, 0.1f).addTo(grid);
    content::MeshWriter title, caption;
    UserMeshWriter().styleId(1).addTo(title);
    UserMeshWriter().styleId(2).addTo(caption);
    ModelWriter writer;
    // The order matters for the lookups by id 0: the grid comes before the texts, and the title
    // before the caption.
    writer.meshes({ { ModelWriter::kPlainMesh, 0xA, content::MeshWriter().geometry(zektest::quad(1, 0, 0, 1, 1)) },
        { UserMeshWriter::kNineGridMesh, 0xB, grid }, { UserMeshWriter::kTextMesh, 0xC, title },
        { UserMeshWriter::kTextMesh, 0xD, caption } });
    const auto o = m_manager->makeObject(build(writer));
    ASSERT_TRUE(m_lastLoad);

    // Id 0: the first of the kind, in mesh order; a text mesh is a user mesh too.
    ASSERT_NE(o->findTextMeshObject(0), nullptr);
    EXPECT_EQ(o->findTextMeshObject(0)->getMeshKey(), 0xCu);
    ASSERT_NE(o->findUserMeshObject(0), nullptr);
    EXPECT_EQ(o->findUserMeshObject(0)->getMeshKey(), 0xBu);
    EXPECT_EQ(o->findUserMeshObject(0xD)->getMeshKey(), 0xDu);
    // A mesh of another kind, or an id no mesh has, answers empty.
    EXPECT_EQ(o->findTextMeshObject(0xA), nullptr);
    EXPECT_EQ(o->findTextMeshObject(0xB), nullptr);
    EXPECT_EQ(o->findUserMeshObject(0xA), nullptr);
    EXPECT_EQ(o->findTextMeshObject(0x99), nullptr);

    const auto caption2 = o->setText("ron", 0xD);
    ASSERT_NE(caption2, nullptr);
    EXPECT_EQ(caption2->text(), "ron");
    // The text went to mesh 0xD alone.
    EXPECT_EQ(o->findTextMeshObject(0xC)->text(), "");
    // Id 0 follows the same rule as the lookups and picks the first text mesh.
    EXPECT_EQ(o->setText("tsumo", 0)->getMeshKey(), 0xCu);
    EXPECT_EQ(o->findTextMeshObject(0xC)->text(), "tsumo");
    // A plain mesh has no text to set, so the call answers null.
    EXPECT_EQ(o->setText("none", 0xA), nullptr);
}

} // namespace
