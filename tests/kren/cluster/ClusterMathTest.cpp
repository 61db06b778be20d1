// The maths of the game's cluster layer as tables: texture lookup beside the cluster (and in its
// "common" folder), scroll steps and bounds, level-icon cells and account kinds, and the camera
// picture's crop matrix.

#include "engine/cluster/ClusterObject.h"
#include "engine/cluster/ClusterResource.h"
#include "engine/framework/ComponentNode.h"
#include "kren/cluster/CaptureCrop.h"
#include "kren/cluster/Cluster.h"
#include "kren/cluster/ClusterManager.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/cluster/MeshTypes.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/cluster/UserMesh.h"

#include <gtest/gtest.h>

#include <glm/mat3x3.hpp>

namespace {

// A name starting with _cmn_ swaps the cluster's last directory for "common", so a/b/c becomes
// a/b/common; other names stay in the cluster's own directory. The cluster's file name is dropped
// and .bin is appended.
TEST(ClusterTexturePath, LooksBesideTheClusterOrInItsCommonFolder)
{
    struct Case {
        const char* cluster;
        const char* name;
        const char* expected;
    };
    // Backslashes in the cluster path come out as forward slashes. A cluster path without a
    // directory still yields the separator, hence "/x.bin".
    const Case cases[] = {
        { "a/b/c/panel.tmclsx", "_cmn_x", "a/b/common/_cmn_x.bin" },
        { "a/b/c/panel.tmclsx", "x", "a/b/c/x.bin" },
        { "a\\b\\c\\panel.tmclsx", "_cmn_x", "a/b/common/_cmn_x.bin" },
        // A directory without "/" keeps its name.
        { "c/panel.tmclsx", "_cmn_x", "c/_cmn_x.bin" },
        { "panel.tmclsx", "x", "/x.bin" },
        // Only the prefix counts, not a name that merely contains it.
        { "a/b/c/panel.tmclsx", "x_cmn_", "a/b/c/x_cmn_.bin" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kren::cluster::clusterTexturePath(c.cluster, c.name), c.expected)
            << c.cluster << " " << c.name;
    }
}

// createMesh picks the class from the type id and hands the key on. An id it does not know gives
// null, so a caller has to check the result.
TEST(GameCluster, MakesTheMeshOfEachType)
{
    auto cluster = std::make_shared<kren::cluster::Cluster>(nullptr, nullptr);
    namespace type = kren::cluster::meshType;
    // The alternate ids must come back from typeId() as they were given, not folded into their
    // main type.
    for (const std::uint32_t user : { type::scroll, type::movie, type::capture, type::profile,
             type::profileAlternate, type::silent, type::silentAlternate }) {
        // createMesh returns a base pointer; the cast tells a UserMesh from another mesh class and
        // also turns a null result into a failed assertion.
        const auto mesh = std::dynamic_pointer_cast<kren::cluster::UserMesh>(cluster->createMesh(user, 5));
        ASSERT_TRUE(mesh) << user;
        EXPECT_EQ(mesh->typeId(), user);
        EXPECT_EQ(mesh->key(), 5u);
    }
    EXPECT_TRUE(cluster->createMesh(type::text, 1));
    EXPECT_TRUE(cluster->createMesh(0x6248dac9, 1)); // the engine's plain mesh
    EXPECT_FALSE(cluster->createMesh(0x12345678, 1));
}

// The manager has to build the game's Cluster, because its createMesh is the one that knows the
// game's mesh types.
TEST(GameClusterManager, LoadsGameClusters)
{
    auto manager = std::make_shared<kren::cluster::ClusterManager>(nullptr);
    auto resource = std::make_shared<zek::cluster::ClusterResource>("a/b.tmclsx", manager);
    EXPECT_TRUE(std::dynamic_pointer_cast<kren::cluster::Cluster>(manager->createCluster(resource)));
}

// The step is delta times step, rounded up in size whatever its sign, then added to the position
// and clamped: 90 + 16 = 106 becomes 100.
TEST(Scroll, StepsRoundAwayFromZeroAndStayInTheBounds)
{
    struct Case {
        float position, delta, step, low, high, expected;
    };
    // For the last row 0.01 * 16 = 0.16, which rounds to 1. Plain rounding would give 0 there, and
    // slow input would never move the list.
    const Case cases[] = {
        { 0, 0.2f, 16, -100, 100, 4 }, // ceil(3.2)
        { 0, -0.2f, 16, -100, 100, -4 }, { 0, 0.0f, 16, -100, 100, 0 },
        { 90, 1.0f, 16, -100, 100, 100 }, // clamped
        { -90, -1.0f, 16, -100, 100, -100 }, { 0, 5.0f, 16, 0, 0, 0 }, // no room
        { 0, 0.01f, 16, 0, 10, 1 }, // the smallest input still moves a pixel
    };
    for (const Case& c : cases) {
        // Exact comparison of floats holds here because every expected position is a whole number.
        EXPECT_EQ(kren::cluster::scrolledPosition(c.position, c.delta, c.step, c.low, c.high), c.expected)
            << c.position << " " << c.delta;
    }
}

// Each test gets a fresh mesh and list, so bounds and items set in one do not reach the next.
class ScrollObject : public ::testing::Test {
protected:
    // Declared before the list, since members are initialised in order and the list is created
    // from this mesh.
    std::shared_ptr<kren::cluster::UserMesh> mesh
        = std::make_shared<kren::cluster::UserMesh>(nullptr, kren::cluster::meshType::scroll, 1);
    // The scroll type id decides which object class createObject makes. With another class the
    // cast gives null, which is why the tests assert the list first.
    std::shared_ptr<kren::cluster::ScrollMeshObject> list
        = std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(mesh->createObject(nullptr));
};

TEST_F(ScrollObject, MovesOnlyInsideItsBounds)
{
    ASSERT_TRUE(list);
    // The steps would be 4 and -4, but a range of 0 to 0 clamps both back to 0. The result tells
    // whether the position changed, not whether input arrived.
    EXPECT_FALSE(list->scrollBy(0.2f, -0.2f)); // all bounds 0
    EXPECT_EQ(list->scrollPosition(), glm::vec2(0.0f));
    list->scrollMin = { -50.0f, -50.0f };
    list->scrollMax = { 50.0f, 50.0f };
    // ceil(0.2 * 16) is 4 with the step of 16 from the table above; the negative axis mirrors it.
    EXPECT_TRUE(list->scrollBy(0.2f, -0.2f));
    EXPECT_EQ(list->scrollPosition(), glm::vec2(4.0f, -4.0f));
    // Only x is cut, from 80 to 50; each axis is clamped by itself.
    EXPECT_TRUE(list->setScrollPosition(80.0f, 10.0f));
    EXPECT_EQ(list->scrollPosition(), glm::vec2(50.0f, 10.0f));
    EXPECT_FALSE(list->setScrollPosition(60.0f, 10.0f)); // clamped to where it is
    EXPECT_TRUE(list->setScrollPosition(60.0f, 11.0f)); // one coordinate is enough
}

TEST_F(ScrollObject, RemovesTheFirstEntryOfAnItemAndKeepsTheOrder)
{
    ASSERT_TRUE(list);
    auto owner = std::make_shared<zek::framework::ComponentNode>();
    auto a = std::make_shared<zek::cluster::ClusterObject>(owner);
    auto b = std::make_shared<zek::cluster::ClusterObject>(owner);
    auto c = std::make_shared<zek::cluster::ClusterObject>(owner);
    // The same item may stand in the list twice, and both entries are kept.
    for (const auto& item : { a, b, a, c }) {
        list->addItem(item);
    }
    list->removeItem(a);
    // From a, b, a, c only the leading a goes. Items are compared as pointers, so three objects
    // built alike still count as different.
    EXPECT_EQ(list->items(), (std::vector { b, a, c }));
    list->removeItem(std::make_shared<zek::cluster::ClusterObject>(owner)); // not in the list
    EXPECT_EQ(list->items().size(), 3u);
    list->clearItems();
    EXPECT_TRUE(list->items().empty());
    // An empty list is hit by nothing.
    EXPECT_FALSE(list->hitTestItems({ 0.0f, 0.0f }));
}

// The sheet has ten columns and three rows, counted from level 1: column (level - 1) % 10, row
// (level - 1) / 10. Level 30 is index 29, so column 9 and row 2, giving 0.9 and 2/3.
TEST(LevelIcon, CellsOfTheSheet)
{
    struct Case {
        int level;
        glm::vec2 offset;
    };
    const Case cases[] = {
        { 1, { 0.0f, 0.0f } },
        { 2, { 0.1f, 0.0f } },
        { 10, { 0.9f, 0.0f } },
        { 11, { 0.0f, 1.0f / 3.0f } },
        { 21, { 0.0f, 2.0f / 3.0f } },
        { 30, { 0.9f, 2.0f / 3.0f } },
    };
    for (const Case& c : cases) {
        const glm::vec2 offset = kren::cluster::levelIconOffset(c.level);
        // Tenths and thirds have no exact float form, so the comparison allows a few units of
        // rounding.
        EXPECT_FLOAT_EQ(offset.x, c.offset.x) << c.level;
        EXPECT_FLOAT_EQ(offset.y, c.offset.y) << c.level;
    }
}

TEST(LevelIcon, OrdinaryKindsAndTextComparison)
{
    struct Kind {
        const char* kind;
        bool ordinary;
    };
    // The names that are not ordinary match by exact case: "pro" is excluded while "Pro" counts as
    // ordinary. An empty kind is not ordinary either.
    const Kind kinds[] = { { "user", true }, { "dev", true }, { "pro", false }, { "guest", false },
        { "member", false }, { "", false }, { "Pro", true } };
    for (const Kind& k : kinds) {
        EXPECT_EQ(kren::cluster::isOrdinaryAccountKind(k.kind), k.ordinary) << k.kind;
    }
    EXPECT_FALSE(kren::cluster::textDiffers("abc", "abc"));
    EXPECT_TRUE(kren::cluster::textDiffers("abc", "abd"));
    EXPECT_TRUE(kren::cluster::textDiffers("abc", "ab"));
    // A null pointer counts as empty text.
    EXPECT_FALSE(kren::cluster::textDiffers("", nullptr));
    // The view is three characters long with a zero inside. A comparison that stopped at the zero
    // would see "a" on both sides and miss the difference.
    EXPECT_TRUE(kren::cluster::textDiffers(std::string_view("a\0b", 3), "a"));
}

TEST(LevelIcon, AMissingOwnerOrMeshChangesNothing)
{
    EXPECT_FALSE(kren::cluster::setPlayerLevelIcon(nullptr, 1, "user", 5, false));
    auto owner = std::make_shared<zek::framework::ComponentNode>();
    zek::cluster::ClusterObject object(owner);
    // The object exists but has no mesh to put the icon on; the call reports no change, just as
    // for a null object.
    EXPECT_FALSE(kren::cluster::setPlayerLevelIcon(&object, 1, "user", 5, false));
    EXPECT_FALSE(kren::cluster::setPlayerLevelIconForced(&object, 1, 5));
}

// The frame is 4:3. A wider box keeps the full width and cuts height, a narrower one keeps the
// height and cuts width, so the picture is never stretched.
TEST(CaptureCrop, ShowsAsMuchOfTheFrameAsTheBoxsShapeAllows)
{
    struct Case {
        glm::vec2 minimum, maximum, focus;
        // (u, v) at the box's top-left and bottom-right corners.
        glm::vec2 topLeft, bottomRight;
        const char* what;
    };
    // The box from (10, 20) to (138, 68) is 128 by 48, twice as wide as 4:3, so half the height
    // shows: 0.25 to 0.75 around focus 0.5. Focus 0.9 in the narrow box would give 0.65 to 1.15,
    // which is pushed back to 0.5 to 1.
    const Case cases[] = {
        { { 0, 0 }, { 64, 48 }, { 0.5f, 0.5f }, { 0, 0 }, { 1, 1 }, "4:3 shows the whole frame" },
        { { 10, 20 }, { 138, 68 }, { 0.5f, 0.5f }, { 0, 0.25f }, { 1, 0.75f },
            "twice as wide: half the height" },
        { { 10, 20 }, { 138, 68 }, { 0.5f, 0.0f }, { 0, 0 }, { 1, 0.5f }, "focus at the top clamps" },
        { { 10, 20 }, { 138, 68 }, { 0.5f, 1.0f }, { 0, 0.5f }, { 1, 1 }, "focus at the bottom clamps" },
        { { 0, 0 }, { 32, 48 }, { 0.5f, 0.5f }, { 0.25f, 0 }, { 0.75f, 1 }, "narrow: half the width" },
        { { 0, 0 }, { 32, 48 }, { 0.9f, 0.5f }, { 0.5f, 0 }, { 1, 1 }, "narrow, focus at the right" },
    };
    for (const Case& c : cases) {
        const glm::mat3 m = kren::cluster::cropMatrix(c.minimum, c.maximum, c.focus);
        // The box's y grows upwards while v grows downwards, so the top edge is maximum.y and has
        // to map to the smaller v.
        const glm::vec3 topLeft = m * glm::vec3(c.minimum.x, c.maximum.y, 1.0f);
        const glm::vec3 bottomRight = m * glm::vec3(c.maximum.x, c.minimum.y, 1.0f);
        EXPECT_NEAR(topLeft.x, c.topLeft.x, 1e-5f) << c.what;
        EXPECT_NEAR(topLeft.y, c.topLeft.y, 1e-5f) << c.what;
        EXPECT_NEAR(bottomRight.x, c.bottomRight.x, 1e-5f) << c.what;
        EXPECT_NEAR(bottomRight.y, c.bottomRight.y, 1e-5f) << c.what;
        // The third component stays 1, so u and v can be used without a division.
        EXPECT_FLOAT_EQ(topLeft.z, 1.0f) << c.what;
    }
    // A box without area gives the zero matrix: no crop.
    EXPECT_EQ(kren::cluster::cropMatrix({ 5, 5 }, { 5, 40 }, { 0.5f, 0.5f }), glm::mat3(0.0f));
}

} // namespace
