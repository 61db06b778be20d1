// The camera check window over the pack's own level, its capture on a fake camera: opening titles
// it, selects a picture filter only when none is, and runs exactly one capture however often it
// opens; the toggle alternates its two clips; the close button stops the capture after its delay.

#include "../support/CameraCheckRig.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/event/Event.h"
#include "kren/framework/Option.h"

#include <gtest/gtest.h>

namespace {

std::string textOf(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto text = object.findTextMeshObject(mesh);
    return text ? text->text() : "<none>";
}

void click(kren::ui::CameraCheck& window, const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
    event->node = node;
    window.onEvent(event);
}

TEST(CameraCheckWindow, OpeningSelectsAFilterOnlyWhenNoneIsAndTitlesTheWindow)
{
    const std::pair<int, int> cases[] = { { 0, 1 }, { 3, 3 }, { 5, 5 } };
    for (const auto& [before, after] : cases) {
        krentest::CameraCheckRig rig;
        ASSERT_TRUE(rig.window);
        auto& option = rig.ui.context->getOption();
        option.setFilter(before, true);
        rig.window->open();
        EXPECT_EQ(option.getFilter(), after) << before;
        EXPECT_TRUE(rig.window->isOpenBitSet());
        EXPECT_TRUE(rig.window->isCapturing());
        const auto caption = rig.window->findObject(0x0c49017a);
        const auto notice = rig.window->findObject(0x54eea238);
        const auto title = rig.window->findObject(0x66ce52db);
        ASSERT_TRUE(caption && notice && title);
        EXPECT_EQ(textOf(*title, 0), "TITLE");
        EXPECT_EQ(textOf(*caption, 0x741549de), "CAMERA");
        EXPECT_EQ(textOf(*caption, 0x6ec53a8b), "CHECK");
        EXPECT_EQ(textOf(*notice, 0x03f4aa0d), "NOTICE A");
        EXPECT_EQ(textOf(*notice, 0x1afdfbb7), "NOTICE B");
        rig.window->stopCapture();
        // The selection stays after the capture ends.
        EXPECT_EQ(option.getFilter(), after);
    }
}

TEST(CameraCheckWindow, OpeningTwiceLeavesOneRunningCapture)
{
    krentest::CameraCheckRig rig;
    rig.window->open();
    ASSERT_TRUE(qvtest::waitFor([&] { return rig.window->framesShown() >= 1; }));
    const kren::capture::Capture* first = rig.window->capture();
    rig.window->open();
    EXPECT_EQ(kren::capture::Capture::instanceCount(), 1);
    EXPECT_NE(rig.window->capture(), nullptr);
    // The second capture reads the camera once the first is gone: frames keep coming.
    const uint64_t seen = rig.window->framesShown();
    EXPECT_TRUE(qvtest::waitFor([&] { return rig.window->framesShown() >= seen + 2; }));
    (void)first;
    rig.window->stopCapture();
    EXPECT_EQ(kren::capture::Capture::instanceCount(), 0);
}

TEST(CameraCheckWindow, TheToggleAlternatesItsTwoClips)
{
    krentest::CameraCheckRig rig;
    rig.window->open();
    const auto toggle = rig.window->findObject(kren::ui::CameraCheck::toggleNode);
    ASSERT_TRUE(toggle);
    // The level opens it with its shown clip.
    EXPECT_EQ(toggle->currentAnimationId(), 0x447bc5d1u);
    const uint32_t expected[] = { 0x7969f37e, 0x505e67e8, 0x7969f37e, 0x505e67e8 };
    for (const uint32_t clip : expected) {
        click(*rig.window, toggle);
        EXPECT_EQ(toggle->currentAnimationId(), clip);
    }
    // A clip the toggle does not know (the common press) leaves it as it is.
    ASSERT_TRUE(toggle->playAnimation(1892743335));
    click(*rig.window, toggle);
    EXPECT_EQ(toggle->currentAnimationId(), 1892743335u);
    // The press clip of a button counts as its resting state.
    ASSERT_TRUE(toggle->playAnimation(0x1a678341));
    click(*rig.window, toggle);
    EXPECT_EQ(toggle->currentAnimationId(), 0x505e67e8u);
    EXPECT_TRUE(rig.window->isCapturing());
    rig.window->stopCapture();
}

TEST(CameraCheckWindow, TheCloseButtonStopsTheCaptureAfterItsDelay)
{
    krentest::CameraCheckRig rig;
    rig.window->open();
    ASSERT_TRUE(qvtest::waitFor([&] { return rig.window->framesShown() >= 2; }));
    const auto button = rig.window->findObject(0x5d0c346f);
    ASSERT_TRUE(button);
    click(*rig.window, button);
    EXPECT_EQ(button->currentAnimationId(), 0x476566a0u);
    // Frames still arrive while the close waits.
    rig.scene->blockingTimers().tick({ 0.1, 1.0 });
    const uint64_t seen = rig.window->framesShown();
    EXPECT_TRUE(qvtest::waitFor([&] { return rig.window->framesShown() > seen; }));
    EXPECT_TRUE(rig.window->isCapturing());
    rig.scene->blockingTimers().tick({ 0.1, 1.0 });
    EXPECT_FALSE(rig.window->isCapturing());
    EXPECT_FALSE(rig.window->isOpenBitSet());
    EXPECT_TRUE(rig.window->listener().expired());
    EXPECT_EQ(kren::capture::Capture::instanceCount(), 0);
    EXPECT_EQ(rig.scene->taken(), std::vector<std::string> { "windowClosed" });
    // Closed, the window hears no clicks.
    const auto toggle = rig.window->findObject(kren::ui::CameraCheck::toggleNode);
    EXPECT_EQ(toggle, nullptr);
}

} // namespace
