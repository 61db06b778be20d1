// Level trees read directly from writer-built archives: node kinds, references,
// load failures, layout by extent and anchor, opening and closing, lookups.

#include "content/LevelWriter.h"
#include "engine/binary/BinaryReader.h"
#include "engine/level/Level.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"

#include <gtest/gtest.h>

using namespace zek;
using content::LevelWriter;
using level::LevelNode;

namespace {

// Counts the open and close hooks of plain nodes.
class CountingNode : public LevelNode {
public:
    using LevelNode::LevelNode;
    void onOpen() override
    {
        // Counts first and then calls the base hook, so the node still goes through its normal
        // opening.
        ++opens;
        LevelNode::onOpen();
    }
    void onClose() override
    {
        ++closes;
        LevelNode::onClose();
    }
    int opens = 0;
    int closes = 0;
};

// A level whose plain nodes are CountingNodes, so tests can observe the open and close hooks;
// every other kind is left to Level.
class TestLevel : public level::Level {
public:
    TestLevel()
        : Level(nullptr)
    {
    }
    std::shared_ptr<LevelNode> createNode(std::uint32_t typeId, std::uint32_t nodeId) override
    {
        if (typeId == LevelWriter::kNode) {
            // shared_from_this() works only while a shared_ptr owns the level, so a TestLevel must
            // be made with make_shared, as loadLevel does, and never on the stack.
            return std::make_shared<CountingNode>(
                std::static_pointer_cast<Level>(shared_from_this()), typeId, nodeId);
        }
        return Level::createNode(typeId, nodeId);
    }
};

// Builds the archive, loads it into a new level and returns that level even if loading failed; the
// outcome goes to result when a caller asks for it.
std::shared_ptr<TestLevel> loadLevel(const LevelWriter& writer, bool* result = nullptr)
{
    // Holds the archive bytes until the process ends, so they outlive the reader and the returned
    // level. When the outer vector grows, the inner vectors are moved and their buffers stay where
    // they are, so earlier data pointers remain valid.
    static std::vector<std::vector<std::uint8_t>> keep;
    keep.push_back(writer.build().value());
    auto level = std::make_shared<TestLevel>();
    binary::BinaryReader reader(keep.back().data(), static_cast<std::uint32_t>(keep.back().size()));
    const bool loaded = level->load(reader, 0);
    if (result != nullptr) {
        *result = loaded;
    }
    return level;
}

TEST(LevelTreeTest, NodeKindsAndIdsInEntryOrder)
{
    const auto level = loadLevel(
        LevelWriter()
            .child(LevelWriter(LevelWriter::kGroup, 1).child(LevelWriter(LevelWriter::kNode, 2)))
            .child(LevelWriter(LevelWriter::kCluster, 3).model(0x44))
            .child(LevelWriter(LevelWriter::kLevel, 99).child(LevelWriter(LevelWriter::kNode, 5))));
    ASSERT_EQ(level->childCount(), 3u);
    EXPECT_NE(level->findGroup(1), nullptr);
    // Type 0 matches a node of any type, so only the id decides here; a real type such as kNode
    // must match as well.
    EXPECT_NE(std::dynamic_pointer_cast<CountingNode>(level->findNode(0, 2)), nullptr);
    ASSERT_NE(level->findLevelCluster(3), nullptr);
    EXPECT_EQ(level->findLevelCluster(3)->modelId(), 0x44u);
    // A nested level written inline has node id 0 whatever its key.
    const auto nested = std::dynamic_pointer_cast<level::Level>(level->getChild(2));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->nodeId(), 0u);
    // The search goes down into the nested level, where node 5 lives.
    EXPECT_EQ(level->findNode(LevelWriter::kNode, 5)->nodeId(), 5u);
    EXPECT_EQ(level->findNode(0, 0), level); // the node itself is tested first
    EXPECT_EQ(level->findNode(LevelWriter::kNode, 77), nullptr);
}

TEST(LevelTreeTest, UnknownReferencesAreSkippedAndUnknownNodesEndTheirParent)
{
    // Starts as the opposite of what a failed load would give only in the second half; here the
    // helper overwrites it, and the checks on single nodes carry the detail.
    bool loaded = true;
    const auto level = loadLevel(LevelWriter()
                                     .child(LevelWriter(LevelWriter::kNode, 1))
                                     .reference(0x1234, "nothing")
                                     .child(LevelWriter(LevelWriter::kNode, 2))
                                     .child(LevelWriter(LevelWriter::kGroup, 3)
                                                .child(LevelWriter(LevelWriter::kNode, 4))
                                                .child(LevelWriter(0x5555, 5))
                                                .child(LevelWriter(LevelWriter::kNode, 6)))
                                     .child(LevelWriter(LevelWriter::kNode, 7)),
        &loaded);
    EXPECT_TRUE(loaded); // the failure stays inside the group
    EXPECT_NE(level->findNode(0, 2), nullptr);
    // Inside group 3 the entries are 4, an unknown type, then 6. Node 4 was read before the
    // failure and stays, 6 is lost, and node 7 in the parent is still read.
    EXPECT_NE(level->findNode(0, 4), nullptr);
    EXPECT_EQ(level->findNode(0, 6), nullptr); // after the unknown tag: not read
    EXPECT_NE(level->findNode(0, 7), nullptr);

    // An unknown chunk, or an anchor shorter than 12 bytes, fails the node's load.
    const std::vector<std::uint8_t> shortAnchor(8, 0);
    const auto damaged
        = loadLevel(LevelWriter()
                        .child(LevelWriter(LevelWriter::kNode, 1).chunk(LevelNode::anchorChunk, shortAnchor))
                        .child(LevelWriter(LevelWriter::kNode, 2).chunk(0x777, {})),
            &loaded);
    EXPECT_TRUE(loaded);
    // Both damaged nodes remain children of the level: a failed load of a node neither removes it
    // nor stops its siblings.
    EXPECT_EQ(damaged->childCount(), 2u);
}

TEST(LevelTreeTest, LayoutByExtentAndAnchor)
{
    LevelWriter::Locator moved;
    moved.position = { 10, 20, 0 };
    const auto level = loadLevel(LevelWriter().child(
        LevelWriter(LevelWriter::kGroup, 1)
            .extent({ 1280, 720, 0 })
            .child(LevelWriter(LevelWriter::kNode, 2).anchor({ 0.5f, 0.5f, 0 }))
            .child(LevelWriter(LevelWriter::kGroup, 3)
                       .extent({ -100, 0, 0 })
                       .child(LevelWriter(LevelWriter::kNode, 4).anchor({ 1, 1, 0 }))
                       .child(LevelWriter(LevelWriter::kNode, 5).locator(moved).anchor({ 1, 0, 0 })))));
    // World matrices are checked only after layout(), which works from the extents and anchors
    // read by the load.
    level->layout();
    // Column 3 of a glm matrix is the translation, so this gives a node's world position.
    const auto at = [&](std::uint32_t id) { return glm::vec3(level->findNode(0, id)->worldMatrix()[3]); };
    // Half of the group's 1280 x 720 extent.
    EXPECT_EQ(at(2), glm::vec3(640, 360, 0));
    // An x extent of -100 gives 1280 - 100 = 1180, and 0 in y keeps the 720 from above. Anchor (1,
    // 1) puts the node at that far corner.
    EXPECT_EQ(at(4), glm::vec3(1180, 720, 0)); // the group shrank the extent by 100
    // The node's own position is added to the anchor offset: 10 + 1 * 1180 = 1190 in x, and 20 + 0
    // in y.
    EXPECT_EQ(at(5), glm::vec3(1190, 20, 0));

    // An offset is taken in the node's own axes: a quarter turn sends x to y.
    LevelWriter::Locator turned;
    // A quaternion with z and w both at the square root of one half is a 90 degree turn about z,
    // so the offset (100, 0) becomes (0, 100). The comparison is approximate because the
    // components are rounded.
    turned.rotation = { 0, 0, 0.70710678f, 0.70710678f };
    const auto rotated
        = loadLevel(LevelWriter()
                        .extent({ 100, 0, 0 })
                        .child(LevelWriter(LevelWriter::kNode, 1).locator(turned).anchor({ 1, 0, 0 })));
    rotated->layout();
    const glm::vec3 offset(rotated->findNode(0, 1)->worldMatrix()[3]);
    EXPECT_NEAR(offset.x, 0.0f, 1e-4f);
    EXPECT_NEAR(offset.y, 100.0f, 1e-4f);
}

TEST(LevelTreeTest, PlaceNodeAppliesTheLevelExtentUnderAnotherNode)
{
    LevelWriter::Locator moved;
    moved.position = { 5, 0, 0 };
    const auto level
        = loadLevel(LevelWriter()
                        .extent({ 200, 100, 0 })
                        .child(LevelWriter(LevelWriter::kNode, 1).locator(moved))
                        .child(LevelWriter(LevelWriter::kGroup, 2)
                                   .extent({ 10, 10, 0 })
                                   .anchor({ 0.5f, 0, 0 })
                                   .child(LevelWriter(LevelWriter::kNode, 3).anchor({ 1, 0, 0 }))));
    // Node 1 needs its world matrix first, since placeNode then positions the group relative to
    // it.
    level->layout();
    level->placeNode(level->findNode(0, 2), level->findNode(0, 1));
    // Group at 5 + 100; its child uses the level's extent, not the group's (200).
    EXPECT_EQ(glm::vec3(level->findNode(0, 2)->worldMatrix()[3]), glm::vec3(105, 0, 0));
    // 105 + 1 * 200 = 305. With the group's own extent of 10 as the base, the child would be at
    // 115.
    EXPECT_EQ(glm::vec3(level->findNode(0, 3)->worldMatrix()[3]), glm::vec3(305, 0, 0));
}

TEST(LevelTreeTest, OpenAndCloseRunOncePerState)
{
    const auto level
        = loadLevel(LevelWriter()
                        .child(LevelWriter(LevelWriter::kNode, 1))
                        .child(LevelWriter(LevelWriter::kCluster, 2))
                        .child(LevelWriter(LevelWriter::kCluster, 3).model(0x1234).openAnimation(5)));
    auto node = std::dynamic_pointer_cast<CountingNode>(level->findNode(0, 1));
    level->close(); // never opened: nothing
    EXPECT_EQ(node->closes, 0);
    level->open();
    // The repeated call must not reach the hooks again, so opens stays at 1; the doubled close()
    // below checks the same for closes.
    level->open();
    EXPECT_EQ(node->opens, 1);
    EXPECT_TRUE(level->isOpen());
    // A cluster node with model id 0 is open without an object; so is one
    // whose model is in no cluster (no cluster manager here).
    EXPECT_TRUE(level->findLevelCluster(2)->isOpen());
    EXPECT_EQ(level->findObject(2), nullptr);
    EXPECT_EQ(level->findObject(3), nullptr);
    level->close();
    level->close();
    EXPECT_EQ(node->closes, 1);
    EXPECT_FALSE(level->findLevelCluster(2)->isOpen());
}

TEST(LevelTreeTest, VisibleFlagAndForEachNodeOrder)
{
    const auto level = loadLevel(
        LevelWriter()
            .child(
                LevelWriter(LevelWriter::kGroup, 1).visible(false).child(LevelWriter(LevelWriter::kNode, 2)))
            .child(LevelWriter(LevelWriter::kNode, 3)));
    EXPECT_EQ(level->findNode(0, 1)->nodeFlags() & LevelNode::visibleFlag, 0u);
    // Hiding the group clears only its own flag. The child keeps its visible bit, so nodeFlags()
    // alone does not tell whether a parent is hidden.
    EXPECT_NE(level->findNode(0, 2)->nodeFlags() & LevelNode::visibleFlag, 0u);
    std::vector<std::uint32_t> order;
    level->forEachNode([&](const std::shared_ptr<LevelNode>& n) { order.push_back(n->nodeId()); });
    // A parent comes before its children and siblings follow in archive order. The level itself is
    // not visited, or its id would be in the list.
    EXPECT_EQ(order, (std::vector<std::uint32_t> { 1, 2, 3 }));
}

TEST(LevelTreeTest, ReferenceTextsAreBoundedByTheirEntry)
{
    // A reference without its NUL: the text ends with the entry, nothing past it is read.
    const std::vector<std::uint8_t> unterminated = { 'a', 'b' };
    bool loaded = false;
    const auto level
        = loadLevel(LevelWriter()
                        .entry(LevelNode::referenceTag, LevelWriter::kClusterReference, unterminated)
                        .child(LevelWriter(LevelWriter::kNode, 1)),
            &loaded);
    EXPECT_TRUE(loaded);
    // The reference ends up harmless: reading goes on with the next entry and node 1 is loaded.
    EXPECT_NE(level->findNode(0, 1), nullptr);
}

// Two entries that both point back at their own archive: without a bound the
// tree doubles at every level of nesting.
TEST(LevelTreeTest, EntriesPointingBackAtTheirArchiveAreBounded)
{
    // A 12-byte header and two 16-byte rows: 12 + 2 * 16 = 44 bytes.
    std::vector<std::uint8_t> bytes(44, 0);
    // Writes a 32-bit value at the given offset, lowest byte first: 44 becomes 2C 00 00 00.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The entry count, matching the two rows written below.
    put(8, 2);
    for (std::size_t row = 0; row < 2; ++row) {
        put(12 + 16 * row, LevelWriter::kGroup);
        put(16 + 16 * row, 1);
        // Offset 0 with size 44 spans the whole archive, so each group finds the same two rows
        // again as its children.
        put(20 + 16 * row, 0);
        put(24 + 16 * row, 44);
    }
    auto level = std::make_shared<TestLevel>();
    binary::BinaryReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The result is ignored on purpose of the checks below: they fix only that loading ends and
    // how many nodes it leaves.
    level->load(reader, 0);
    std::uint32_t nodes = 0;
    level->forEachNode([&](const std::shared_ptr<LevelNode>&) { ++nodes; });
    // The lower bound shows that the nesting was really followed: two entries per level need six
    // full levels, 2 + 4 + ... + 64 = 126 nodes, to pass 100. The upper bound is the limit itself.
    EXPECT_GT(nodes, 100u);
    EXPECT_LE(nodes, level::Level::maxNodes);
}

} // namespace
