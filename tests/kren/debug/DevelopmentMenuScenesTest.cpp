// The development menu on the home scene as the context makes it: the scene builds its manager with
// the menu's cluster, the program's context never answers yes to the development-mode query, so a
// right-button hold opens nothing there, while the menu itself is complete on that scene.

#include "../home_v2/HomeFixture.h"

#include "engine/event/InputEvent.h"
#include "kren/debug/DebugMenu.h"
#include "kren/debug/DebugMenuManager.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

namespace {

using zek::event::InputEvent;

std::vector<std::string> labelsOf(const kren::debug::DebugMenu& page)
{
    std::vector<std::string> out;
    for (const auto& item : page.items()) {
        if (item.kind == 1) {
            out.push_back(item.label);
        }
    }
    return out;
}

TEST(DevelopmentMenuScenes, TheHomeSceneHasAMenuThatItsGestureNeverOpensInThisBuild)
{
    krentest::HomeScreen h;
    h.ui.compilePackEntry("ui/debug/debug.tmclsx");
    h.show();
    ASSERT_FALSE(h.context->isDevelopmentMode());
    const auto manager = h.scene->developmentMenu();
    ASSERT_TRUE(manager);
    auto press = std::make_shared<InputEvent>();
    press->type = InputEvent::Down;
    press->buttons = InputEvent::Right;
    h.dispatch(press);
    h.frames(16); // 2 s held
    EXPECT_TRUE(manager->pages().empty());
    EXPECT_EQ(manager->holdRemaining(), 0.0) << "the hold is not even watched";

    // The menu itself works on the scene: the camera page offers the camera check while no capture
    // runs on the home screen.
    h.context->getOption().runFlags.fetch_or(0x2u);
    manager->toggle();
    ASSERT_EQ(manager->pages().size(), 1u);
    ASSERT_TRUE(manager->pages().back()->items().front().object) << "the cluster has the background";
    manager->open(1);
    EXPECT_EQ(labelsOf(*manager->pages().back()),
        (std::vector<std::string> { "カメラ", "(戻る)", "カメラチェック" }));
    // Disposing of the scene closes the menu.
    h.scene->onDispose();
    EXPECT_TRUE(manager->pages().empty());
}

} // namespace
