// The scene base opens the player-level window for the player it is given: the window fills its fixed
// texts into the text meshes of three nodes, finds its scroll list and, without an own user record
// (this context's client is not the game's), shows the header of a level below 20 with nothing
// needed; over a level and cluster compiled as the pack's are.

#include "../ui/UiFixture.h"
#include "SceneFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/client/records/UserInfo.h"
#include "kren/ui/PlayerLevelWindow.h"

#include <gtest/gtest.h>

namespace {

const char* const kCluster = R"({"models": [
  {"id": 1, "touchable": true, "texts": [{"key": 9, "style": 0, "rect": [0, 0, 100, 20]}]},
  {"id": 2, "touchable": true, "texts": [
    {"key": 1947552222, "style": 0, "rect": [0, 0, 100, 20]},
    {"key": 1858419339, "style": 0, "rect": [0, 30, 100, 20]}]},
  {"id": 3, "touchable": true,
   "quads": [{"key": 203289796, "rect": [0, 0, 1, 1], "colour": "#ffffffff"},
             {"key": 887904347, "rect": [0, 0, 1, 1], "colour": "#ffffffff"},
             {"key": 1586218218, "rect": [0, 0, 1, 1], "colour": "#ffffffff"},
             {"key": 1889948224, "rect": [0, 0, 1, 1], "colour": "#ffffffff"}],
   "texts": [{"key": 732759063, "style": 0, "rect": [0, 0, 10, 10]},
             {"key": 2077335293, "style": 0, "rect": [0, 0, 10, 10]},
             {"key": 1542452704, "style": 0, "rect": [0, 0, 10, 10]},
             {"key": 897937496, "style": 0, "rect": [0, 0, 10, 10]},
             {"key": 882888786, "style": 0, "rect": [0, 0, 10, 10]},
             {"key": 764838376, "style": 0, "rect": [0, 0, 10, 10]}]},
  {"id": 4, "touchable": true,
   "meshes": [{"type": 1013858752, "key": 1013858752, "rect": [0, 0, 300, 200]}]}
]})";

const char* const kLevel = R"({"clusters": ["parts"], "nodes": [
  {"type": "cluster", "id": 1724797659, "model": 1},
  {"type": "cluster", "id": 206111098, "model": 2},
  {"type": "cluster", "id": 1520273054, "model": 3},
  {"type": "cluster", "id": 1013858752, "model": 4}
]})";

std::string textOf(zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto text = object.findTextMeshObject(mesh);
    return text ? text->text() : "<none>";
}

bool isShown(zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto found = object.findMeshObject(mesh, 0);
    return found && found->isVisible();
}

} // namespace

TEST(GameSightPlayerLevelWindow, OpeningFillsTheFixedTextsTheVisibilityAndTheScrollList)
{
    krentest::UiFixture ui;
    ui.compile("resource/ui/playerlevel/parts.tmclsx", "cluster", kCluster);
    ui.compile("resource/ui/playerlevel/playerlevel.tmlvlx", "level", kLevel);
    ui.context->texts = { { 1724797659, "title" }, { 1445280635, "a" }, { 2116665168, "b" },
        { 80903711, "c" }, { 889293201, "d" }, { 15727277, "e" }, { 1755660865, "f" }, { 1907102715, "g" } };
    ui.context->initialize();
    auto scene = std::make_shared<krentest::RecordingSight>(ui.context);
    scene->createUiManager();
    scene->createWindows();
    ASSERT_TRUE(ui.settle());
    const auto window = scene->playerLevelWindow();
    ASSERT_TRUE(window);

    auto user = std::make_shared<kren::client::UserInfo>(31);
    scene->openPlayerLevelWindow(user);
    EXPECT_TRUE(window->isOpenBitSet());
    EXPECT_EQ(window->playerId(), 31);
    EXPECT_EQ(window->user(), nullptr);
    EXPECT_TRUE(scene->isModalOpen());

    const auto title = window->findObject(1724797659);
    const auto heads = window->findObject(206111098);
    const auto body = window->findObject(1520273054);
    ASSERT_TRUE(title && heads && body);
    EXPECT_EQ(textOf(*title, 0), "title");
    EXPECT_EQ(textOf(*heads, 1947552222), "a");
    EXPECT_EQ(textOf(*heads, 1858419339), "b");
    // The progress line is the refreshed header's (its text is not in this table).
    const std::pair<uint32_t, const char*> texts[] = { { 732759063, "c" }, { 2077335293, "" },
        { 1542452704, "e" }, { 897937496, "e" }, { 882888786, "f" }, { 764838376, "g" } };
    for (const auto& [mesh, text] : texts) {
        EXPECT_EQ(textOf(*body, mesh), text) << mesh;
    }
    const std::pair<uint32_t, bool> shown[]
        = { { 203289796, true }, { 887904347, false }, { 1586218218, true }, { 1889948224, false },
              { 1542452704, false }, { 897937496, false }, { 732759063, true }, { 2077335293, true } };
    for (const auto& [mesh, visible] : shown) {
        EXPECT_EQ(isShown(*body, mesh), visible) << mesh;
    }
    EXPECT_TRUE(window->scrollList());

    // A second opening drops nothing it needs and fills the same way.
    window->closeWindow();
    EXPECT_EQ(scene->taken(), std::vector<std::string> { "windowClosed" });
    scene->openPlayerLevelWindow(nullptr);
    EXPECT_TRUE(window->isOpenBitSet());
    EXPECT_EQ(window->user(), nullptr);
    EXPECT_TRUE(window->scrollList());
    EXPECT_EQ(textOf(*window->findObject(1724797659), 0), "title");
}
