// UI levels over a level file written with the content toolkit's level writer: a level node nested in
// the file becomes a UI level of the same UI manager, the objects of both are made by that manager,
// and the level's helpers reach the context's texts and switch its objects' visibility.

#include "UiFixture.h"

#include "content/LevelWriter.h"
#include "engine/cluster/ClusterObject.h"
#include "kren/ui/UiLevel.h"
#include "kren/ui/UiManager.h"

#include <gtest/gtest.h>

using namespace krentest;

namespace {

constexpr uint32_t outerNode = 21;
constexpr uint32_t nestedLevel = 22;
constexpr uint32_t innerNode = 23;

const char* const kCluster = R"({"models": [
  {"id": 5, "touchable": true, "quads": [{"rect": [-10, -10, 10, 10], "colour": "#ffffffff"}]}
]})";

class UiLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.compile("resource/ui/t/parts.tmclsx", "cluster", kCluster);
        content::LevelWriter root;
        root.extent({ 1280, 720, 0 });
        root.reference(content::LevelWriter::kClusterReference, "parts");
        root.child(content::LevelWriter(content::LevelWriter::kCluster, outerNode).model(5));
        content::LevelWriter nested(content::LevelWriter::kLevel, nestedLevel);
        nested.child(content::LevelWriter(content::LevelWriter::kCluster, innerNode).model(5));
        root.child(nested);
        ui.dir.write("resource/ui/t/t.tmlvlx", [&] {
            const auto bytes = root.build();
            return std::string(bytes->begin(), bytes->end());
        }());
        ui.context->texts = { { 77, "七十七" } };
        ui.context->initialize();
        manager = std::make_shared<kren::ui::UiManager>(ui.context);
        level = std::make_shared<kren::ui::UiLevel>(manager);
        level->load("resource/ui/t/t.tmlvlx");
        ASSERT_TRUE(ui.settle());
        level->layout();
        level->open();
    }

    UiFixture ui;
    std::shared_ptr<kren::ui::UiManager> manager;
    std::shared_ptr<kren::ui::UiLevel> level;
};

TEST_F(UiLevelTest, NestedLevelsAreUiLevelsOfTheSameManager)
{
    // Nested levels carry no id of their own: find the level node below the root.
    std::vector<std::shared_ptr<zek::level::LevelNode>> levels;
    level->forEachNode([&](const std::shared_ptr<zek::level::LevelNode>& node) {
        if (node->typeId() == zek::level::LevelNode::levelType && node != level) {
            levels.push_back(node);
        }
    });
    ASSERT_EQ(levels.size(), 1u);
    const auto nested = std::dynamic_pointer_cast<kren::ui::UiLevel>(levels[0]);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->getUiManager(), manager);
    EXPECT_EQ(nested->getClusterManager(), manager);
    EXPECT_EQ(level->getContext(), ui.context);
    const auto outer = level->findObject(outerNode);
    const auto inner = level->findObject(innerNode);
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->getOwner(), manager);
    EXPECT_EQ(inner->getOwner(), manager);
}

TEST_F(UiLevelTest, TextsComeFromTheContextsTable)
{
    EXPECT_EQ(level->getText(77), "七十七");
    EXPECT_EQ(level->getText(78), "");
    level->playSound(1); // no sound player in tests: nothing happens
}

TEST_F(UiLevelTest, ObjectsOfTheLevelAndItsNestedLevelsTurnVisibleAndInvisible)
{
    EXPECT_TRUE(manager->hitTest({ 0, 0 }));
    level->setObjectsVisible(false);
    EXPECT_FALSE(level->findObject(outerNode)->isVisible());
    EXPECT_FALSE(level->findObject(innerNode)->isVisible());
    EXPECT_FALSE(manager->hitTest({ 0, 0 }));
    level->setObjectsVisible(true);
    EXPECT_TRUE(level->findObject(innerNode)->isVisible());
}

TEST_F(UiLevelTest, TheOpenBitIsTheWindowsOwn)
{
    EXPECT_FALSE(level->isOpenBitSet());
    level->setOpenBit(true);
    EXPECT_EQ(level->uiFlags(), kren::ui::UiLevel::openBit);
    level->setOpenBit(false);
    EXPECT_EQ(level->uiFlags(), 0u);
}

TEST_F(UiLevelTest, ALevelWhoseManagerIsGoneHasNoClusterManager)
{
    auto orphan = std::make_shared<kren::ui::UiLevel>(std::make_shared<kren::ui::UiManager>(ui.context));
    EXPECT_FALSE(orphan->getClusterManager());
    EXPECT_FALSE(orphan->getUiManager());
}

} // namespace
