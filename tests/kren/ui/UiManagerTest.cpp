// The UI manager over real clusters compiled from small sources: hit tests turn mouse input into UI
// events (left press, right press, click), drags scroll a list past a 3-pixel threshold, a quick drag
// flings the list and the fling slows and stops, the wheel scrolls by steps, and the hide flag stops
// drawing but not input. The drag clock is the context's, moved by the test.

#include "UiFixture.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/event/InputEvent.h"
#include "kren/cluster/MeshTypes.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/ui/UiManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace krentest;
using zek::event::InputEvent;

namespace {

// These ids are repeated as plain numbers in the JSON below, so an id changed here must be changed
// there too.
constexpr uint32_t buttonId = 11;
constexpr uint32_t listId = 12;
constexpr uint32_t itemId = 13;

// Rects are left, top, right, bottom around the object's own origin: the button's origin is its
// centre, that of the list and of an item is the top left corner. Local points in the expected
// events follow from this. The mesh type of model 12 has to be the one SetUp looks up as
// `meshType::scroll`, or no test gets past the setup.
const char* const kCluster = R"({"models": [
  {"id": 11, "touchable": true, "quads": [{"rect": [-50, -20, 50, 20], "colour": "#ffffffff"}]},
  {"id": 12, "touchable": true, "quads": [{"rect": [0, 0, 200, 300], "colour": "#202020ff"}],
   "meshes": [{"type": "0x3c6e41c0", "key": 5, "rect": [0, 0, 200, 300], "anchor": [0, 0]}]},
  {"id": 13, "touchable": true, "quads": [{"rect": [0, 0, 100, 30], "colour": "#ff0000ff"}]}
]})";

// Moves in these tests leave dx and dy at 0 and still scroll, so a drag is measured from x and y;
// only the wheel tests pass a dy, as a number of steps. The event is given no time, so the clock
// must be advanced before the send.
std::shared_ptr<InputEvent> input(
    int32_t type, uint32_t buttons, float x, float y, float dx = 0, float dy = 0)
{
    auto event = std::make_shared<InputEvent>();
    event->type = type;
    event->buttons = buttons;
    event->x = x;
    event->y = y;
    event->dx = dx;
    event->dy = dy;
    return event;
}

// Where things lie on the screen after SetUp, for reading the coordinates below: the button covers
// x 50 to 150 and y 80 to 120, the list x 400 to 600 and y 100 to 400. The items start at x 410
// and are 100 wide and 30 high, at y 100, 140 and 180. So (420, 105) is on the first item, (420,
// 300) on the list below its items, and (5, 5) on nothing.
class UiManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.compile("resource/ui/test/test.tmclsx", "cluster", kCluster);
        ui.context->initialize();
        manager = std::make_shared<kren::ui::UiManager>(ui.context);
        ASSERT_TRUE(manager->loadCluster("resource/ui/test/test.tmclsx"));
        ASSERT_TRUE(ui.settle());
        // Objects are made only once the cluster is loaded and settled, and the list must exist
        // before its scroll mesh can be filled.
        button = place(buttonId, 100, 100);
        list = place(listId, 400, 100);
        ASSERT_TRUE(button && list);
        // The mesh is looked up by its type, with 0 in place of the key 5 from the source.
        scroll = std::dynamic_pointer_cast<kren::cluster::ScrollMeshObject>(
            list->findMeshObject(0, kren::cluster::meshType::scroll));
        ASSERT_TRUE(scroll);
        // A step of one pixel keeps scroll positions at whole pixels, which the rounding in the
        // drag and fling tests depends on.
        scroll->step = { 1.0f, 1.0f };
        // The x range is empty, so the list scrolls vertically only. The y range is wide enough
        // that the drags and flings below don't reach an end unless a test narrows it.
        scroll->scrollMin = { 0.0f, -1000.0f };
        scroll->scrollMax = { 0.0f, 1000.0f };
        // Items are owned by the list, not by the manager, as the screens fill lists.
        for (int i = 0; i < 3; ++i) {
            auto item = manager->createObject(itemId);
            ASSERT_TRUE(item);
            item->locator().setPosition({ 10.0f, 40.0f * static_cast<float>(i), 0.0f });
            // Detaching takes the item from the manager that made it; `item` keeps it alive until
            // the list has it.
            item->detach();
            scroll->addItem(item);
            items.push_back(item);
        }
        // Drawn last, when the list and its items are in place, since the tests send input without
        // drawing again.
        drawOnce();
    }

    // One draw through the inert renderer, so the list knows where it lies on the screen.
    void drawOnce()
    {
        auto camera = std::make_shared<zek::camera::OrthoCamera>();
        // With a viewport of this size at the origin, object positions and mouse coordinates share
        // one scale: a press at (110, 95) on the button at (100, 100) has the local point (10,
        // -5).
        camera->setViewport({ 0, 0, 1280, 720 });
        camera->update();
        auto& renderer = ui.context->getRenderer();
        renderer.pushCamera(camera);
        zek::render::RenderParam param;
        param.setDefaults();
        manager->render(renderer, param);
        renderer.popCamera();
    }

    std::shared_ptr<zek::cluster::ClusterObject> place(uint32_t id, float x, float y)
    {
        auto object = manager->createObject(id);
        if (object) {
            object->locator().setPosition({ x, y, 0.0f });
        }
        return object;
    }

    // Goes straight to the manager, without a frame in between, so a test can check state and
    // events right after the call.
    void send(const std::shared_ptr<InputEvent>& event) { manager->dispatchEvent(event); }
    void advanceMs(int64_t ms) { ui.clock.advanceNanoseconds(ms * 1'000'000); }

    // The UI events the context's children saw, in order.
    std::vector<std::shared_ptr<kren::event::Event>> uiEvents() const
    {
        // The recorder keeps everything since the start or the last `clear()`, raw input included;
        // the cast picks out the UI events. Recorded events hold their nodes, which matters to a
        // test that destroys one.
        std::vector<std::shared_ptr<kren::event::Event>> found;
        for (const auto& event : ui.context->overlays[0]->events) {
            if (auto ui = std::dynamic_pointer_cast<kren::event::Event>(event)) {
                found.push_back(ui);
            }
        }
        return found;
    }

    // Declared first and so destroyed last: the context is finalized after the fixture has let go
    // of the manager and the objects.
    UiFixture ui;
    std::shared_ptr<kren::ui::UiManager> manager;
    std::shared_ptr<zek::cluster::ClusterObject> button;
    std::shared_ptr<zek::cluster::ClusterObject> list;
    std::shared_ptr<kren::cluster::ScrollMeshObject> scroll;
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> items;
};

TEST_F(UiManagerTest, PressAndReleaseOnAButtonGiveAPressAndAClickWithLocalPoints)
{
    send(input(InputEvent::Down, InputEvent::Left | InputEvent::Shift, 110, 95));
    EXPECT_EQ(manager->stateFlags(), kren::ui::UiManager::pressedBit);
    // The release is given other modifiers than the press, to show that each event carries those
    // of its own input: 2 for the press, 5 for the click. The click also repeats the press point
    // and adds its own release point, (120, 104) less (100, 100).
    send(input(InputEvent::Up, InputEvent::Left | InputEvent::Control | InputEvent::Alt, 120, 104));
    const auto events = uiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->kind, kren::event::Event::press);
    EXPECT_EQ(events[0]->node, button);
    EXPECT_EQ(events[0]->pressPoint.x, 10);
    EXPECT_EQ(events[0]->pressPoint.y, -5);
    EXPECT_EQ(events[0]->modifiers, 2); // shift
    EXPECT_EQ(events[1]->kind, kren::event::Event::click);
    EXPECT_EQ(events[1]->node, button);
    EXPECT_EQ(events[1]->pressPoint.x, 10);
    EXPECT_EQ(events[1]->releasePoint.x, 20);
    EXPECT_EQ(events[1]->releasePoint.y, 4);
    EXPECT_EQ(events[1]->modifiers, 1 | 4); // control, alt
    EXPECT_EQ(manager->stateFlags(), 0u);
    EXPECT_FALSE(manager->pressedNode());
}

TEST_F(UiManagerTest, ClicksNeedThePressedNodeUnderTheRelease)
{
    struct Case {
        const char* what;
        glm::vec2 press;
        glm::vec2 release;
        size_t events;
    };
    // A count of 1 is the press alone, 2 is press and click. The button's right edge is x = 150: a
    // release at 150 is already outside, one at (149, 119) is still inside.
    const Case cases[] = {
        { "press on nothing", { 5, 5 }, { 5, 5 }, 0 },
        { "press on nothing, release on the button", { 5, 5 }, { 100, 100 }, 0 },
        { "release outside", { 100, 100 }, { 300, 300 }, 1 },
        { "release on another node", { 100, 100 }, { 420, 120 }, 1 },
        { "edge of the bounds is outside", { 100, 100 }, { 150, 100 }, 1 },
        { "same node", { 60, 90 }, { 149, 119 }, 2 },
    };
    for (const Case& c : cases) {
        // Events add up across cases, so each case starts with an empty record.
        ui.context->overlays[0]->events.clear();
        send(input(InputEvent::Down, InputEvent::Left, c.press.x, c.press.y));
        send(input(InputEvent::Up, InputEvent::Left, c.release.x, c.release.y));
        EXPECT_EQ(uiEvents().size(), c.events) << c.what;
        EXPECT_EQ(manager->stateFlags(), 0u) << c.what;
    }
}

TEST_F(UiManagerTest, APressedNodeDestroyedBeforeTheReleaseGivesNoClick)
{
    send(input(InputEvent::Down, InputEvent::Left, 100, 100));
    // The recorded press holds the button. Without this clear, detaching it and resetting `button`
    // would leave it alive, and the test would not cover a destroyed node.
    ui.context->overlays[0]->events.clear();
    button->detach();
    button.reset();
    send(input(InputEvent::Up, InputEvent::Left, 100, 100));
    EXPECT_TRUE(uiEvents().empty());
    EXPECT_EQ(manager->stateFlags(), 0u);
}

TEST_F(UiManagerTest, ARightPressIsReportedAndLeavesTheLeftPressAlone)
{
    send(input(InputEvent::Down, InputEvent::Left, 100, 100));
    // The second item starts at (410, 140), which gives the local point (20, 5) checked below.
    send(input(InputEvent::Down, InputEvent::Right, 430, 145)); // second item of the list
    send(input(InputEvent::Down, InputEvent::Right, 5, 5)); // nothing
    send(input(InputEvent::Down, InputEvent::Middle, 100, 100)); // ignored
    const auto events = uiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->kind, kren::event::Event::rightPress);
    EXPECT_EQ(events[1]->node, items[1]);
    EXPECT_EQ(events[1]->pressPoint.x, 20);
    EXPECT_EQ(events[1]->pressPoint.y, 5);
    EXPECT_EQ(manager->pressedNode(), button);
    // The left press has outlasted the right and middle ones, so its release still makes a click,
    // as the third event.
    send(input(InputEvent::Up, InputEvent::Left, 100, 100));
    ASSERT_EQ(uiEvents().size(), 3u);
    EXPECT_EQ(uiEvents()[2]->node, button);
}

TEST_F(UiManagerTest, AListItemPressedAndReleasedWithinThreePixelsIsClickedWithoutScrolling)
{
    send(input(InputEvent::Down, InputEvent::Left, 420, 105));
    // 2.9 pixels down and 1 across stay below the drag threshold of 3, so the press remains a
    // click.
    send(input(InputEvent::Move, InputEvent::Left, 421, 107.9f));
    send(input(InputEvent::Up, InputEvent::Left, 421, 107.9f));
    const auto events = uiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->kind, kren::event::Event::press);
    EXPECT_EQ(events[0]->node, items[0]);
    EXPECT_EQ(events[0]->pressPoint.x, 10);
    EXPECT_EQ(events[0]->pressPoint.y, 5);
    EXPECT_EQ(events[1]->kind, kren::event::Event::click);
    EXPECT_EQ(events[1]->node, items[0]);
    // The release is 7.9 below the item's top at y = 100, and the point drops the fraction.
    EXPECT_EQ(events[1]->releasePoint.y, 7);
    EXPECT_EQ(scroll->scrollPosition(), glm::vec2(0.0f));
}

TEST_F(UiManagerTest, DragsScrollFromThreePixelsOnAndThenWithEveryMovement)
{
    struct Step {
        float y;
        float scrolled; // scroll position after the move
        bool dragging;
    };
    // The drag origin follows the pointer only when the list moved.
    const Step steps[] = {
        { 112.9f, 0.0f, false }, // 2.9 px
        { 108.0f, 0.0f, false }, // 2 px the other way
        { 113.0f, -3.0f, true }, // 3.0 px: scrolls by the movement
        { 113.5f, -4.0f, true }, // dragging: half a pixel still scrolls one (rounded up)
        { 121.0f, -12.0f, true },
    };
    send(input(InputEvent::Down, InputEvent::Left, 420, 110));
    // The origin stays at 110 for the first two moves, so the third measures 3.0 from there,
    // scrolls by 3 and moves the origin to 113. The next covers 0.5, rounded up to 1, and the last
    // 7.5, rounded up to 8: -3, -4, -12. Moving down lowers the scroll position.
    for (const Step& step : steps) {
        advanceMs(20);
        send(input(InputEvent::Move, InputEvent::Left, 420, step.y));
        EXPECT_FLOAT_EQ(scroll->scrollPosition().y, step.scrolled) << step.y;
        EXPECT_EQ((manager->stateFlags() & kren::ui::UiManager::draggingBit) != 0, step.dragging) << step.y;
    }
    send(input(InputEvent::Up, InputEvent::Left, 420, 121));
    // A drag ends without a click.
    EXPECT_EQ(uiEvents().size(), 1u);
}

TEST_F(UiManagerTest, AMoveWithTheLeftButtonUpEndsThePress)
{
    send(input(InputEvent::Down, InputEvent::Left, 420, 100));
    // No button is held although no release was sent. The 50 pixels would be a drag if the press
    // still counted; instead it ends here, and the release that follows has nothing to click.
    send(input(InputEvent::Move, 0, 420, 150));
    EXPECT_EQ(manager->stateFlags(), 0u);
    EXPECT_EQ(scroll->scrollPosition(), glm::vec2(0.0f));
    send(input(InputEvent::Up, InputEvent::Left, 420, 100));
    EXPECT_EQ(uiEvents().size(), 1u); // the press only
}

TEST_F(UiManagerTest, AQuickDragFlingsTheListWhichSlowsAndStops)
{
    send(input(InputEvent::Down, InputEvent::Left, 420, 300));
    float y = 300.0f;
    for (int i = 0; i < 5; ++i) {
        advanceMs(20);
        y -= 10.0f;
        send(input(InputEvent::Move, InputEvent::Left, 420, y));
    }
    advanceMs(20);
    send(input(InputEvent::Up, InputEvent::Left, 420, y - 10.0f));
    ASSERT_EQ(manager->flings().size(), 1u);
    // 10 px per 20 ms: 50 px per 0.1 s, upwards movement scrolls towards positive y.
    EXPECT_NEAR(manager->flings()[0].vy, 50.0f, 0.01f);
    EXPECT_FLOAT_EQ(manager->flings()[0].vx, 0.0f);
    const float released = scroll->scrollPosition().y;
    // The time is in seconds. 50 x 0.5^0.2 is about 43.5, which the one-pixel step rounds up to
    // 44.
    manager->updateFlings(0.1);
    // Speed 50 x 0.5^0.2 for the first 0.1 s.
    EXPECT_FLOAT_EQ(scroll->scrollPosition().y, released + std::ceil(50.0f * std::pow(0.5f, 0.2f)));
    // Starts at 1 for the update of 0.1 s above, hence `frames - 1` in the time check. The bound
    // of 1000 only keeps a fling that doesn't end from hanging the test. The list travels well
    // under its limit of 1000 pixels, so it is the falling speed that ends the fling.
    int frames = 1;
    while (!manager->flings().empty() && frames < 1000) {
        manager->updateFlings(1.0 / 60.0);
        ++frames;
    }
    EXPECT_TRUE(manager->flings().empty());
    // 50 x 0.5^(2t) falls to 5 at t = log2(10) / 2 = 1.66 s.
    EXPECT_NEAR(0.1 + (frames - 1) / 60.0, 1.66, 0.05);
}

TEST_F(UiManagerTest, FlingsNeedAFreshDragOfAtLeastTwoSamples)
{
    struct Case {
        const char* what;
        int64_t pauseBeforeRelease;
        size_t flings;
    };
    // 99 and 101 ms lie on either side of the age at which the last movement no longer counts for
    // a fling.
    const Case cases[] = {
        { "released at once", 20, 1 },
        { "stopped 101 ms before the release", 101, 0 },
        { "paused 99 ms", 99, 1 },
    };
    for (const Case& c : cases) {
        // Puts the list back and drops a fling left by the case before, so that the count is this
        // case's own.
        scroll->setScrollPosition(0.0f, 0.0f);
        manager->stopFling(scroll);
        send(input(InputEvent::Down, InputEvent::Left, 420, 300));
        float y = 300.0f;
        for (int i = 0; i < 3; ++i) {
            advanceMs(20);
            y -= 10.0f;
            send(input(InputEvent::Move, InputEvent::Left, 420, y));
        }
        advanceMs(c.pauseBeforeRelease);
        send(input(InputEvent::Up, InputEvent::Left, 420, y));
        EXPECT_EQ(manager->flings().size(), c.flings) << c.what;
    }
}

TEST_F(UiManagerTest, SamplesCloserThanSixteenMillisecondsAreMergedAndAtMostEightAreKept)
{
    send(input(InputEvent::Down, InputEvent::Left, 420, 300));
    advanceMs(5);
    send(input(InputEvent::Move, InputEvent::Left, 420, 290));
    EXPECT_TRUE(manager->samples().empty()); // the list moved, the sample was too close
    // 17 ms is just over the spacing, so these moves are not merged: twelve samples are offered
    // and eight stay. The sample checked below, 10 pixels in 17 ms, is that of a single later
    // move, not the first one of 20 pixels. Upward movement counts as positive dy.
    for (int i = 0; i < 12; ++i) {
        advanceMs(17);
        send(input(InputEvent::Move, InputEvent::Left, 420, 280.0f - 10.0f * static_cast<float>(i)));
    }
    ASSERT_EQ(manager->samples().size(), kren::ui::UiManager::maxSamples);
    // The first sample reaches back to the press point, 20 px.
    EXPECT_FLOAT_EQ(manager->samples().back().dy, 10.0f);
    EXPECT_NEAR(manager->samples().back().dt, 0.017f, 1e-6f);
}

TEST_F(UiManagerTest, AFlingStopsOnTheFirstFrameAtTheEndAndOnANewPress)
{
    // Three moves of 10 pixels bring the list exactly to this end. The release still starts a
    // fling from the speed of the drag, but the first update can't move the list and removes it.
    scroll->scrollMax = { 0.0f, 30.0f };
    send(input(InputEvent::Down, InputEvent::Left, 420, 300));
    for (int i = 1; i <= 3; ++i) {
        advanceMs(20);
        send(input(InputEvent::Move, InputEvent::Left, 420, 300.0f - 10.0f * static_cast<float>(i)));
    }
    advanceMs(20);
    send(input(InputEvent::Up, InputEvent::Left, 420, 260));
    ASSERT_EQ(scroll->scrollPosition().y, 30.0f);
    ASSERT_EQ(manager->flings().size(), 1u);
    manager->updateFlings(1.0 / 60.0);
    EXPECT_TRUE(manager->flings().empty());

    // The second half needs room to scroll, so that only the new press can be what ends the fling;
    // no update runs in between.
    scroll->scrollMax = { 0.0f, 1000.0f };
    scroll->setScrollPosition(0.0f, 0.0f);
    send(input(InputEvent::Down, InputEvent::Left, 420, 300));
    for (int i = 1; i <= 3; ++i) {
        advanceMs(20);
        send(input(InputEvent::Move, InputEvent::Left, 420, 300.0f - 10.0f * static_cast<float>(i)));
    }
    advanceMs(20);
    send(input(InputEvent::Up, InputEvent::Left, 420, 260));
    ASSERT_EQ(manager->flings().size(), 1u);
    send(input(InputEvent::Down, InputEvent::Left, 420, 300));
    EXPECT_TRUE(manager->flings().empty());
}

TEST_F(UiManagerTest, TheWheelScrollsTheListUnderThePointerByWholeSteps)
{
    scroll->step = { 16.0f, 16.0f };
    // (420, 200) is on the third item, so the wheel reaches the list through an item as well. Two
    // steps of 16 give 32, and a negative dy scrolls back.
    send(input(InputEvent::Wheel, 0, 420, 200, 0, 2));
    EXPECT_EQ(scroll->scrollPosition(), glm::vec2(0.0f, 32.0f));
    send(input(InputEvent::Wheel, 0, 100, 100, 0, 2)); // over the button: nothing
    send(input(InputEvent::Wheel, 0, 5, 5, 0, -1)); // over nothing
    EXPECT_EQ(scroll->scrollPosition(), glm::vec2(0.0f, 32.0f));
    send(input(InputEvent::Wheel, 0, 420, 200, 0, -1));
    EXPECT_EQ(scroll->scrollPosition(), glm::vec2(0.0f, 16.0f));
    EXPECT_TRUE(uiEvents().empty());
}

TEST_F(UiManagerTest, TheHideFlagStopsDrawingButNotInput)
{
    auto& renderer = ui.context->getRenderer();
    auto camera = std::make_shared<zek::camera::OrthoCamera>();
    // Only the result of `render` matters here, so the camera keeps its defaults. It is popped
    // again below to leave the renderer's stack as it was.
    renderer.pushCamera(camera);
    zek::render::RenderParam param;
    param.setDefaults();
    EXPECT_TRUE(manager->render(renderer, param));
    ui.context->setHideFlags(1);
    EXPECT_FALSE(manager->render(renderer, param));
    renderer.popCamera();
    // The flag is still set: the hidden button gives its press and its click all the same.
    send(input(InputEvent::Down, InputEvent::Left, 100, 100));
    send(input(InputEvent::Up, InputEvent::Left, 100, 100));
    EXPECT_EQ(uiEvents().size(), 2u);
}

} // namespace
