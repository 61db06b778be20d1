// A window is a UI level of its scene's UI manager and hears every press and click that reaches its
// scene, of its own nodes and of any other level's; right presses and other events are not
// handed to it.

#include "UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/event/Event.h"
#include "kren/sight/Sight.h"
#include "kren/ui/UiManager.h"
#include "kren/ui/Window.h"

#include <gtest/gtest.h>

using namespace krentest;

namespace {

class TestScene : public kren::sight::Sight {
public:
    using Sight::Sight;
    uint32_t getKind() const override { return 1085284643; }
};

class RecordingWindow : public kren::ui::Window {
public:
    using Window::Window;
    void onPress(const std::shared_ptr<zek::cluster::ClusterObject>& node) override
    {
        presses.push_back(node);
    }
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node) override
    {
        clicks.push_back(node);
    }
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> presses;
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> clicks;
};

TEST(Window, HearsEveryPressAndClickThatReachesItsScene)
{
    UiFixture ui;
    ui.context->initialize();
    auto scene = std::make_shared<TestScene>(std::static_pointer_cast<kren::framework::Context>(ui.context));
    scene->createUiManager();
    auto window = std::make_shared<RecordingWindow>(scene);
    EXPECT_EQ(window->getUiManager(), scene->getUiManager());
    EXPECT_EQ(window->getSight(), scene);
    EXPECT_EQ(window->getContext(), ui.context);
    EXPECT_NE(window->getTextTable(), nullptr);
    scene->addChild(window);

    // A node of no level of the window's.
    auto owner = std::make_shared<zek::framework::ComponentNode>();
    auto foreign = std::make_shared<zek::cluster::ClusterObject>(owner);
    struct Case {
        int32_t kind;
        std::shared_ptr<zek::framework::Component> node;
        size_t presses, clicks;
    };
    const Case cases[] = {
        { kren::event::Event::press, foreign, 1, 0 },
        { kren::event::Event::rightPress, foreign, 1, 0 },
        { kren::event::Event::click, foreign, 1, 1 },
        { kren::event::Event::click, owner, 1, 1 }, // not a cluster object
        { kren::event::Event::click, nullptr, 1, 1 },
        { kren::event::Event::userRefreshed, foreign, 1, 1 },
    };
    for (const Case& c : cases) {
        auto event = std::make_shared<kren::event::Event>(c.kind);
        event->node = c.node;
        scene->dispatchEvent(event);
        EXPECT_EQ(window->presses.size(), c.presses) << c.kind;
        EXPECT_EQ(window->clicks.size(), c.clicks) << c.kind;
    }
    ASSERT_FALSE(window->presses.empty());
    ASSERT_FALSE(window->clicks.empty());
    EXPECT_EQ(window->presses.back(), foreign);
    EXPECT_EQ(window->clicks.back(), foreign);
}

} // namespace
