// Levels and clusters loaded from files through a real resource manager and
// its loader thread: references to cluster and level files, objects made on
// open, chained open and close clips, lookups and textures resolved beside the
// cluster file.

#include "../crypto/TestCipherTable.h"
#include "../support/ContentFixtures.h"
#include "../support/ContentHarness.h"

#include "content/PayloadWriter.h"
#include "content/PictureWriter.h"
#include "engine/crypto/PayloadSettings.h"

#include "engine/cluster/Cluster.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/cluster/ClusterResource.h"
#include "engine/level/Level.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelResource.h"
#include "engine/model/ModelTexture.h"
#include "engine/render/ImageResource.h"
#include "engine/render/TextureArray.h"

#include <gtest/gtest.h>

using namespace zek;
using content::ClusterWriter;
using content::LevelWriter;
using content::ModelWriter;

namespace {

// Model ids. The button model is defined in two cluster files on purpose, the panel in only one.
constexpr std::uint32_t button = 0xB0;
constexpr std::uint32_t panel = 0xC0;
// Clip ids, as buttonModel defines them: the open clip leads to the idle clip, the idle clip to
// itself, and the close clip to nothing.
constexpr std::uint32_t openClip = 0x01;
constexpr std::uint32_t idleClip = 0x02;
constexpr std::uint32_t closeClip = 0x03;

// A level that answers getClusterManager with the manager it was given. The tests share one
// manager between levels, so they can look at its clusters and child objects directly, and the
// level's shared pointer keeps the manager alive as long as the level.
class UiLevel : public level::Level {
public:
    UiLevel(
        const std::shared_ptr<framework::Context>& context, std::shared_ptr<cluster::ClusterManager> manager)
        : Level(context)
        , m_manager(std::move(manager))
    {
    }
    std::shared_ptr<cluster::ClusterManager> getClusterManager() override { return m_manager; }

private:
    std::shared_ptr<cluster::ClusterManager> m_manager;
};

// Builds a model with one bone in the same pose in all frames, so only clip changes matter. Open
// covers frames 0 to 2, idle 2 to 3 and close 3 to 5, at a rate of 10. The width is the one thing
// that differs between calls; tests read it back through boundsMaximum().x to tell which file a
// model came from.
ModelWriter buttonModel(float width)
{
    content::ClipWriter clip(6, 10.0f);
    clip.bone(zektest::rootBoneId, 0);
    std::vector<content::ClipWriter::BonePose> bones(1);
    clip.poseForAllFrames(0, bones);
    return ModelWriter()
        .bounds({ 0, 0, 0 }, { width, 40, 0 })
        .clipDefinition(openClip, 0, 2, idleClip)
        .clipDefinition(idleClip, 2, 3, idleClip)
        .clipDefinition(closeClip, 3, 5, 0)
        .clipData(clip)
        .touchable(true);
}

// Writes a small set of files before each test: two cluster files, a nested level and the title
// level that refers to them. The tests then load through the harness and drive the objects by hand
// with frames().
class LevelLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_manager = std::make_shared<cluster::ClusterManager>(m_harness.context());
        // Both files define the button, 100 wide here and 300 wide in the other, so a lookup by id
        // shows which file won.
        m_harness.write("ui/title/parts.tmclsx", ClusterWriter().model(button, buttonModel(100)).build());
        m_harness.write("ui/title/more.tmclsx",
            ClusterWriter().model(button, buttonModel(300)).model(panel, buttonModel(500)).build());
        LevelWriter::Locator placed;
        placed.position = { 0, 0, 0 };
        m_harness.write(
            "ui/common/frame.tmlvlx", LevelWriter().child(LevelWriter(LevelWriter::kNode, 50)).build());
        // Node 10 has a model, an anchor and both clips; node 11 is hidden and names no clips;
        // node 12 asks for a model that no file defines. The cluster reference is a bare name,
        // while the level reference is a full path.
        m_harness.write("ui/title/title.tmlvlx",
            LevelWriter()
                .extent({ 1280, 720, 0 })
                .reference(LevelWriter::kClusterReference, "parts")
                .child(LevelWriter(LevelWriter::kCluster, 10)
                           .model(button)
                           .anchor({ 0.5f, 0.5f, 0 })
                           .openAnimation(openClip)
                           .closeAnimation(closeClip))
                .child(LevelWriter(LevelWriter::kCluster, 11).model(button).visible(false))
                .child(LevelWriter(LevelWriter::kCluster, 12).model(0x999))
                .reference(LevelWriter::kLevelReference, "ui/common/frame.tmlvlx")
                .build());
    }

    // Loads the title level to the end. The checks are EXPECT, because ASSERT returns without a
    // value and cannot be used in a function that answers one.
    std::shared_ptr<UiLevel> loadTitle()
    {
        auto level = std::make_shared<UiLevel>(m_harness.context(), m_manager);
        level->load("ui/title/title.tmlvlx");
        EXPECT_TRUE(m_harness.loadAll());
        EXPECT_TRUE(level->resource()->isLoaded());
        return level;
    }

    // Advances the manager's cluster objects by count steps of 100 each. Two steps cover the two
    // frames of an open or close clip, which is why the tests call frames(2) to reach the end of
    // one.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The child count is read anew on each pass, because an object whose close clip ends
            // leaves the manager while it is being advanced. The local shared pointer keeps that
            // object alive until the call returns.
            for (std::uint32_t c = 0; c < m_manager->childCount(); ++c) {
                if (auto object = std::dynamic_pointer_cast<cluster::ClusterObject>(m_manager->getChild(c))) {
                    object->advance({ 100.0, 1000.0 });
                }
            }
        }
    }

    zektest::ContentHarness m_harness;
    std::shared_ptr<cluster::ClusterManager> m_manager;
};

TEST_F(LevelLoadTest, ALevelWithAClusterReferenceOpensItsObjects)
{
    const auto level = loadTitle();
    ASSERT_EQ(level->clusters().size(), 1u);
    // The bare name "parts" gained the folder of the level file and the cluster extension.
    EXPECT_EQ(level->clusters()[0]->path(), "ui/title/parts.tmclsx");
    ASSERT_TRUE(level->clusters()[0]->findModel(button));
    // The nested level file arrived as a child with its own tree.
    EXPECT_NE(level->findNode(0, 50), nullptr);

    level->layout();
    level->open();
    const auto object = level->findObject(10);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getId(), button);
    EXPECT_EQ(object->currentAnimationId(), openClip);
    // The anchor of 0.5 by 0.5 in an extent of 1280 by 720 gives 640, 360.
    EXPECT_EQ(object->locator().getPosition(), glm::vec3(640, 360, 0));
    EXPECT_EQ(level->findLevelClusterOf(object), level->findLevelCluster(10));
    EXPECT_FALSE(level->findObject(11)->isVisible()); // the node's visible flag
    EXPECT_EQ(level->findObject(12), nullptr); // in no loaded cluster
    // Nodes 10 and 11 made an object each; node 12 made none. A hidden object still counts as a
    // child.
    EXPECT_EQ(m_manager->childCount(), 2u);

    glm::vec2 local;
    // The object starts at 640, 360 and is 100 by 40, so the point 650, 370 lies inside it, and
    // its local position is the difference, 10, 10.
    EXPECT_EQ(m_manager->hitTest({ 650, 370 }, &local), object);
    EXPECT_EQ(local, glm::vec2(10, 10));
    // One unit left of the edge at 640.
    EXPECT_EQ(m_manager->hitTest({ 639, 370 }), nullptr); // the hidden one is not hit

    // The open clip runs out after its two frames, and its follow-up, the idle clip, takes over.
    frames(2);
    EXPECT_EQ(object->currentAnimationId(), idleClip);
}

TEST_F(LevelLoadTest, ClosingPlaysTheCloseClipThenTheObjectLeaves)
{
    const auto level = loadTitle();
    level->layout();
    level->open();
    // Both objects are fetched before close(), since the level no longer finds them by node
    // afterwards, even while one still plays its clip.
    const auto animated = level->findObject(10);
    const auto plain = level->findObject(11);
    level->close();
    EXPECT_EQ(level->findObject(10), nullptr);
    // Node 11 uses the same model, so the close clip exists there too. What counts is that the
    // node itself names no close animation.
    EXPECT_TRUE(plain->isDetached()); // no close clip: at once
    EXPECT_FALSE(animated->isDetached());
    EXPECT_EQ(animated->currentAnimationId(), closeClip);
    // Two steps finish frames 3 to 5. The close clip has no follow-up, and the object detaches at
    // its end.
    frames(2);
    EXPECT_TRUE(animated->isDetached());
    EXPECT_EQ(m_manager->childCount(), 0u);
}

TEST_F(LevelLoadTest, ObjectsComeFromTheClusterLoadedFirst)
{
    // The order of these two calls decides the result: the button from the file loaded first is
    // used, hence the width of 300 below and not 100.
    m_manager->loadCluster("ui/title/more.tmclsx");
    m_manager->loadCluster("ui/title/parts.tmclsx");
    ASSERT_TRUE(m_harness.loadAll());
    const auto object = m_manager->createObject(button);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->model()->boundsMaximum().x, 300.0f);
    EXPECT_EQ(m_manager->createObject(0x12345), nullptr);

    // A level prefers its own clusters, then any the manager has.
    const auto level = loadTitle();
    // The title level refers only to the parts file, so its button is 100 wide although the
    // manager lists the other file first. The panel is missing there and comes from the manager's
    // other cluster, 500 wide.
    EXPECT_EQ(level->createObject(button)->model()->boundsMaximum().x, 100.0f);
    EXPECT_EQ(level->createObject(panel)->model()->boundsMaximum().x, 500.0f);
}

TEST_F(LevelLoadTest, ClusterFileEntries)
{
    // Between the two button models stands an entry of an unknown kind. The models after it are
    // still found, so such an entry is passed over and does not end the reading.
    m_harness.write("c.tmclsx",
        ClusterWriter()
            .model(button, buttonModel(1))
            .entry(0x1111, button, std::vector<std::uint8_t>(8, 0xEE))
            .model(button, buttonModel(2))
            .model(panel, ModelWriter().entry(0x7777, 0, {}))
            .build());
    const auto resource = m_manager->loadCluster("c.tmclsx");
    // A cached cluster file is answered again (and listed twice).
    EXPECT_EQ(m_manager->loadCluster("c.tmclsx"), resource);
    EXPECT_EQ(m_manager->clusters().size(), 2u);
    ASSERT_TRUE(m_harness.loadAll());
    // Three models were written, but two share the button id and take one place.
    EXPECT_EQ(resource->models().size(), 2u);
    EXPECT_EQ(resource->findModel(button)->boundsMaximum().x, 2.0f); // the later entry
    EXPECT_NE(resource->findModel(panel), nullptr); // a bad model keeps what it read

    // Without its cluster manager a cluster file builds no model.
    auto orphan = std::make_shared<cluster::ClusterManager>(m_harness.context());
    m_harness.write("d.tmclsx", ClusterWriter().model(button, buttonModel(1)).build());
    const auto lost = orphan->loadCluster("d.tmclsx");
    // The manager goes away after the request and before loadAll delivers the file. The empty
    // model list below shows that the pending resource does not keep its manager alive; it still
    // ends loaded, so nothing waits for it forever.
    orphan.reset();
    ASSERT_TRUE(m_harness.loadAll());
    EXPECT_TRUE(lost->isLoaded());
    EXPECT_TRUE(lost->models().empty());
}

TEST_F(LevelLoadTest, ClusterTexturesAreRequestedBesideTheClusterFile)
{
    m_harness.write(
        "resource/battle/table.tmclsx", ClusterWriter().model(1, ModelWriter().texture({}, "tile")).build());
    m_harness.write("table.tmclsx", ClusterWriter().model(1, ModelWriter().texture({}, "tile")).build());
    // The same texture name is used from a file in a folder and from one at the root, to compare
    // the paths made from each.
    const auto nested = m_manager->loadCluster("resource/battle/table.tmclsx");
    const auto flat = m_manager->loadCluster("table.tmclsx");
    ASSERT_TRUE(m_harness.loadAll());
    const auto texture
        = std::dynamic_pointer_cast<model::ModelTexture>(nested->findModel(1)->textures()->at(0));
    ASSERT_NE(texture, nullptr);
    // The texture's path is the cluster file's folder, the name from the model, and the extension
    // ".bin".
    EXPECT_EQ(texture->imageResource()->path(), "resource/battle/tile.bin");
    EXPECT_TRUE(texture->isReady()); // missing file: loaded, empty
    // With no folder in the cluster's path the separating slash is still added, which gives a
    // leading slash.
    EXPECT_EQ(std::dynamic_pointer_cast<model::ModelTexture>(flat->findModel(1)->textures()->at(0))
                  ->imageResource()
                  ->path(),
        "/tile.bin");
}

// A model's texture is checked with the resource manager's payload settings.
TEST_F(LevelLoadTest, ClusterTexturesAreCheckedWithTheManagersPayloadSettings)
{
    const crypto::PayloadSettings own { crypto::test::testCipherTable(), "an own salt of 32 ASCII letters." };
    // Set before the cluster is requested, so the settings are in place when the texture's bytes
    // are checked.
    m_harness.resources().setPayloadSettings(own);
    // The key "tile" is the file name without folder and extension. The picture is encoded with
    // these settings, so it decodes only if the manager's settings reach the texture's image.
    m_harness.write(
        "tex/tile.bin", content::encodePayload("tile", content::writeBmp(1, 1, { 0xFF0000FFu }), own));
    m_harness.write("tex/table.tmclsx", ClusterWriter().model(1, ModelWriter().texture({}, "tile")).build());
    const auto cluster = m_manager->loadCluster("tex/table.tmclsx");
    ASSERT_TRUE(m_harness.loadAll());
    const auto texture
        = std::dynamic_pointer_cast<model::ModelTexture>(cluster->findModel(1)->textures()->at(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->imageResource()->decoded());
}

TEST_F(LevelLoadTest, ALevelThatRefersToItselfStopsAtTheReferenceDepth)
{
    m_harness.write("loop.tmlvlx",
        LevelWriter()
            .child(LevelWriter(LevelWriter::kNode, 1))
            .reference(LevelWriter::kLevelReference, "loop.tmlvlx")
            .build());
    auto level = std::make_shared<UiLevel>(m_harness.context(), m_manager);
    level->load("loop.tmlvlx");
    ASSERT_TRUE(m_harness.loadAll());
    int depth = 0;
    // Walks down through the nested levels, one per round, and stops where a level has no child
    // that is itself a level. The plain node 1 fails the cast and is ignored. The outermost level
    // is not counted, so depth is the number of references followed.
    for (std::shared_ptr<level::LevelNode> node = level; node;) {
        std::shared_ptr<level::LevelNode> next;
        for (std::uint32_t i = 0; i < node->childCount(); ++i) {
            if (auto nested = std::dynamic_pointer_cast<level::Level>(node->getChild(i))) {
                next = nested;
            }
        }
        node = next;
        depth += next ? 1 : 0;
    }
    EXPECT_EQ(depth, level::Level::maxReferenceDepth);
}

// Counts the level files the loader read and delivered.
class LevelFileCounter : public resource::ResourceManager::Listener {
public:
    void onResourceLoaded(resource::ResourceManager&, std::shared_ptr<resource::Resource> resource) override
    {
        // Clusters and images reach the listener too; the cast leaves them out of the count.
        if (std::dynamic_pointer_cast<level::LevelResource>(resource)) {
            ++files;
        }
    }
    int files = 0;
};

// A file that refers to itself k times would read k + k^2 + ... + k^16 files:
// the whole load shares one node budget and reads each file once.
TEST_F(LevelLoadTest, ALevelReferringToItselfManyTimesReadsItOnceWithinOneBudget)
{
    // By the sum above, two references would mean 131070 reads and three would mean 64570080, so a
    // load without a shared budget would not end in reasonable time.
    for (const int k : { 2, 3 }) {
        SCOPED_TRACE(k);
        LevelWriter writer;
        writer.child(LevelWriter(LevelWriter::kNode, 1));
        for (int i = 0; i < k; ++i) {
            writer.reference(LevelWriter::kLevelReference, "fan.tmlvlx");
        }
        m_harness.write("fan.tmlvlx", writer.build());
        LevelFileCounter counter;
        m_harness.resources().addListener(&counter);
        auto level = std::make_shared<UiLevel>(m_harness.context(), m_manager);
        level->load("fan.tmlvlx");
        // The result is kept and checked only after the listener is removed. A failing ASSERT
        // returns at once, and the manager would then hold a pointer to a counter that no longer
        // exists.
        const bool loaded = m_harness.loadAll();
        m_harness.resources().removeListener(&counter);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(counter.files, 1);
        std::uint32_t nodes = 0;
        level->forEachNode([&](const std::shared_ptr<level::LevelNode>&) { ++nodes; });
        // The two bounds belong together: the lower one rules out a load that ignores the
        // references, the upper one a load that exceeds the budget.
        EXPECT_GT(nodes, 1000u); // the references were followed
        EXPECT_LE(nodes, level::Level::maxNodes);
        // A second load of the same level starts a budget of its own.
        auto again = std::make_shared<UiLevel>(m_harness.context(), m_manager);
        again->load("fan.tmlvlx");
        ASSERT_TRUE(m_harness.loadAll());
        // Had the first load's spent budget been carried over, this tree could not have been
        // built.
        EXPECT_NE(again->findNode(0, 1), nullptr);
    }
}

// Two references to one file not yet read: both trees are built from one read.
TEST_F(LevelLoadTest, TwoReferencesToOneFileShareOneRead)
{
    m_harness.write("two.tmlvlx",
        LevelWriter()
            .reference(LevelWriter::kLevelReference, "ui/common/frame.tmlvlx")
            .reference(LevelWriter::kLevelReference, "ui/common/frame.tmlvlx")
            .build());
    LevelFileCounter counter;
    m_harness.resources().addListener(&counter);
    auto level = std::make_shared<UiLevel>(m_harness.context(), m_manager);
    level->load("two.tmlvlx");
    const bool loaded = m_harness.loadAll();
    m_harness.resources().removeListener(&counter);
    ASSERT_TRUE(loaded);
    // One read for the outer file and one for the frame file, though the frame is referred to
    // twice.
    EXPECT_EQ(counter.files, 2);
    ASSERT_EQ(level->childCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto nested = std::dynamic_pointer_cast<level::Level>(level->getChild(i));
        ASSERT_NE(nested, nullptr);
        // Each child has a node 50 of its own, so the shared read did not leave the second
        // reference empty.
        EXPECT_NE(nested->findNode(0, 50), nullptr) << i;
    }
}

TEST_F(LevelLoadTest, ADroppedLevelIgnoresItsLateBytes)
{
    auto level = std::make_shared<UiLevel>(m_harness.context(), m_manager);
    level->load("ui/title/title.tmlvlx");
    const auto resource = level->resource();
    // The test holds the resource but not the level, and no step has run since load(). The file
    // therefore arrives for a level that is gone.
    level.reset();
    ASSERT_TRUE(m_harness.loadAll());
    EXPECT_TRUE(resource->isLoaded());
    // The resource does not own its level, so it answers null once the last outside reference is
    // dropped.
    EXPECT_EQ(resource->getLevel(), nullptr);
}

} // namespace
