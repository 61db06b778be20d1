// The battle UI level itself over the pack's battle2d level: set-up, the readiness that opens the
// final confirmation, event and click routing, the blink and panel ticks on the injected clock, and
// the re-layout for the table layout setting.

#include "BattleUiFixture.h"

#include "kren/battle/CameraPanel.h"
#include "kren/client/records/UserInfo.h"
#include "kren/event/BattleSettingEvent.h"
#include "kren/event/Event.h"
#include "kren/event/FailCaptureEvent.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/event/OfferedEvent.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace krentest;
using kren::battle::BattleUi;

namespace {

// Object id of the panel whose text shows that the final confirmation is up.
constexpr std::uint32_t confirmPanel = 982434829;

TEST(BattleUiLevel, SetUpOpensTheTableAndPicksTheCameraLabelForTheLayout)
{
    // Layouts 0 and 2 use different camera label objects; exactly one of the pair may be visible
    // after set-up.
    for (const int layout : { 0, 2 }) {
        BattleUiTable table;
        // Set before setup(), which picks the label from it.
        table.option().battleLayout = layout;
        table.level->setup();
        EXPECT_TRUE(table.level->isOpenBitSet());
        for (const std::uint32_t group : { 936520846u, 934562114u, 1769286588u, 34792199u, 712579679u })
            EXPECT_TRUE(table.level->findGroup(group)->isOpen()) << group;
        // The same object id is looked up below each of the four seats, so the search has to start
        // at the seat's node and not at the level.
        for (const std::uint32_t seat : { 512814485u, 127515695u, 1889438905u, 1861884186u })
            EXPECT_TRUE(suppressed(table.level->findNode(0, seat)->findObject(961815610))) << seat;
        const auto label = table.object(layout == 2 ? 1601868709 : 1376254340);
        const auto other = table.object(layout == 2 ? 1376254340 : 1601868709);
        EXPECT_TRUE(label->isVisible());
        EXPECT_FALSE(other->isVisible());
        EXPECT_EQ(textOf(label), "camera");
        EXPECT_TRUE(table.object(1022284376)->isVisible());
        EXPECT_TRUE(table.object(2087924172)->isVisible());
        // The marks exist from set-up on but stay hidden until something is marked.
        ASSERT_EQ(table.level->callMarks().size(), 15u);
        for (const auto& mark : table.level->callMarks())
            EXPECT_FALSE(mark->isVisible());
        ASSERT_TRUE(table.level->cameraPanel());
        EXPECT_TRUE(table.level->cameraPanel()->isTitleAllowed());
        EXPECT_FLOAT_EQ(table.level->getPassDelay(), 0.2f);
    }
}

// Readiness is a set of four bits, 0x1 to 0x8. Repeats must not count as new bits, and a bit that
// comes after the set is full must not open the panel again.
TEST(BattleUiLevel, TheFinalConfirmationOpensOnceWhenTheFourthDistinctBitArrives)
{
    // The set is full at step 4 in the first order and at step 6 in the second. In the third it is
    // full at step 5, and the 0x4 and 0x8 that follow are the late repeats.
    const std::vector<std::vector<std::uint32_t>> orders = {
        { 0x1, 0x2, 0x4, 0x8 },
        { 0x8, 0x8, 0x4, 0x4, 0x2, 0x1 },
        { 0x2, 0x1, 0x1, 0x8, 0x4, 0x4, 0x8 },
    };
    for (const auto& order : orders) {
        BattleUiTable table;
        table.level->setup();
        int opens = 0;
        std::size_t step = 0;
        for (const std::uint32_t bit : order) {
            // The flag is read on both sides of the call, so opens counts changes from closed to
            // open and not steps during which the panel is open.
            const bool before = (table.level->flags() & BattleUi::confirmOpenFlag) != 0;
            table.level->markReady(bit);
            ++step;
            const bool after = (table.level->flags() & BattleUi::confirmOpenFlag) != 0;
            opens += !before && after ? 1 : 0;
            if (!before && after) {
                // At the moment of opening the whole set must be there, no earlier.
                EXPECT_EQ(table.level->readiness(), BattleUi::allReady) << "step " << step;
            }
            if (after && !before) {
                EXPECT_EQ(textOf(table.object(confirmPanel)), "final");
                EXPECT_FALSE(table.level->countDown()) << "the final confirmation has no countdown";
                // Close it again so that a second opening would show.
                table.level->hideButtons();
            }
        }
        EXPECT_EQ(opens, 1);
    }
}

// Follows one level through its life: before setup() and after closeLevel() an event has no
// effect, and in between each kind reaches its own handler.
TEST(BattleUiLevel, EventsReachTheirHandlersOnlyWhileTheLevelIsOpen)
{
    BattleUiTable table;
    table.host->offersAllowed = true;
    // The same event is sent again after setup(), so the difference in the count comes from the
    // open state alone.
    table.level->onEvent(
        std::make_shared<kren::event::FinishGameEvent>(kren::event::FinishGameEvent::Results {}));
    EXPECT_EQ(table.host->userInfoLoads, 0) << "not set up yet";

    table.level->setup();
    table.level->onEvent(
        std::make_shared<kren::event::FinishGameEvent>(kren::event::FinishGameEvent::Results {}));
    EXPECT_EQ(table.host->userInfoLoads, 1);
    // The finished game gives bit 0x2 and asks the host for the user information, whose arrival
    // below adds 0x4: 0x2 | 0x4 = 0x6.
    EXPECT_EQ(table.level->readiness(), 0x2u);
    EXPECT_NE(table.level->flags() & BattleUi::finishedFlag, 0u);
    table.level->onEvent(std::make_shared<kren::event::LoadUserInfoEvent>(0));
    EXPECT_EQ(table.level->readiness(), 0x6u);
    EXPECT_EQ(table.host->achievementRequests, 1);

    // The event carries zeros, so the 2 in the badge can come only from the host's offer count.
    table.host->offers = 2;
    table.level->onEvent(std::make_shared<kren::event::OfferedEvent>(0, 0));
    EXPECT_EQ(textOf(table.level->offerBadge()), "offers 2");

    // Value 2 locks the toggle on, which makes it visible whether the settings were read again.
    // The event's bits say what changed: 0x4 leaves the toggles alone, 0x2 applies them.
    table.option().battleToggle1 = 2;
    table.level->onEvent(std::make_shared<kren::event::BattleSettingEvent>(0x4));
    EXPECT_FALSE(table.level->toggleAt(0)->isOn()) << "the ten-pai bit is not the toggles'";
    table.level->onEvent(std::make_shared<kren::event::BattleSettingEvent>(0x2));
    EXPECT_TRUE(table.level->toggleAt(0)->isOn());

    // A press on a toggle's element presses it.
    table.option().battleToggle3 = 0;
    auto press = std::make_shared<kren::event::Event>(kren::event::Event::press);
    press->node = table.level->toggleAt(2)->element;
    table.level->onEvent(press);
    EXPECT_TRUE(table.level->toggleAt(2)->isOn());
    // Other kinds are ignored.
    auto right = std::make_shared<kren::event::Event>(kren::event::Event::rightPress);
    right->node = table.level->toggleAt(2)->element;
    table.level->onEvent(right);
    EXPECT_TRUE(table.level->toggleAt(2)->isOn());

    // A refreshed user record gives its level to the seats of that user.
    auto refreshed = std::make_shared<kren::event::Event>(kren::event::Event::userRefreshed);
    refreshed->user = std::make_shared<kren::client::UserInfo>(77);
    refreshed->user->setLevel(12);
    table.level->onEvent(refreshed);
    EXPECT_EQ(table.host->levels, (std::vector<std::pair<std::uint32_t, std::int32_t>> { { 77, 12 } }));

    // The count stays at the 1 reached before closing.
    table.level->closeLevel();
    table.level->onEvent(std::make_shared<kren::event::LoadUserInfoEvent>(0));
    EXPECT_EQ(table.host->achievementRequests, 1);
}

// Compares each element with the anchor found independently in the tree, so the test needs no
// coordinates of its own.
TEST(BattleUiLevel, ALayoutSettingPlacesEveryLayoutElementOnItsAnchor)
{
    BattleUiTable table;
    table.level->setup();
    // Puts one button in the row before the layouts change; buttons()[0] at the end of each round
    // relies on it.
    table.level->showButton(36);
    // The ids lead from the level down to the element's parent. The parent is needed because the
    // anchor to compare with is searched below it.
    struct Row {
        std::vector<std::uint32_t> path;
        std::uint32_t element;
    };
    const Row rows[] = {
        { { 934562114, 512814485, 743587402 }, 961815610 },
        { { 934562114, 1861884186, 1463993472 }, 85938442 },
        { { 934562114, 598062287 }, 1458272605 },
        { { 934562114, 1291011361 }, 1601868709 },
        { { 59538644, 700490143 }, 1019657199 },
        { { 395283214 }, 1991973152 },
    };
    // Goes down one id at a time, because the anchor ids occur below several parents and a search
    // from the level could end in the wrong branch.
    const auto nodeAt = [&](const Row& row) {
        std::shared_ptr<zek::level::LevelNode> node = table.level;
        for (const std::uint32_t id : row.path)
            node = node->findNode(0, id);
        return node;
    };
    // One level goes through the three layouts in turn, so an element left on the previous
    // layout's anchor would be noticed.
    for (const int layout : { 2, 1, 0 }) {
        table.option().battleLayout = layout;
        // Bit 0x1 announces the layout setting; the new value itself is read from the option.
        table.level->onEvent(std::make_shared<kren::event::BattleSettingEvent>(0x1));
        const std::uint32_t anchor = BattleUi::layoutAnchors[static_cast<std::size_t>(layout)];
        for (const Row& row : rows) {
            const auto parent = nodeAt(row);
            ASSERT_TRUE(parent) << row.element;
            const auto element = parent->findNode(0, row.element);
            ASSERT_TRUE(element) << row.element;
            // The parent's anchor for the layout, not one of the element's own (the confirmation
            // group holds the countdown's anchors, which would throw it off the frame).
            std::vector<std::shared_ptr<zek::level::LevelNode>> own;
            // Collects the element's own subtree, which the search for the anchor then leaves out.
            element->forEachNode([&](const auto& node) { own.push_back(node); });
            std::shared_ptr<zek::level::LevelNode> expected;
            parent->forEachNode([&](const auto& node) {
                // The first match outside the element's subtree is kept, later ones are ignored.
                if (!expected && node->nodeId() == anchor
                    && std::find(own.begin(), own.end(), node) == own.end()) {
                    expected = node;
                }
            });
            ASSERT_TRUE(expected) << row.element;
            // The whole local matrix is compared, so turn and scale have to match as well as the
            // place.
            EXPECT_EQ(element->locator().getMatrix(), expected->locator().getMatrix())
                << "layout " << layout << ", element " << row.element;
        }
        // The buttons follow: the lone button sits on the one-button row's place for the layout.
        EXPECT_TRUE(table.level->buttons()[0]->element(layout)->isVisible());
        // So does the tip balloon, to where the anchor stands laid out in the design frame.
        EXPECT_EQ(table.object(2087924172)->locator().getPosition(),
            glm::vec3(table.level->findGroup(1769286588)->findNode(0, anchor)->worldMatrix()[3]));
    }
}

TEST(BattleUiLevel, TheTurnMarksBlinkEveryThreeSecondsOnTheSteadyClock)
{
    BattleUiTable table;
    table.level->setup();
    table.level->onGameStart(); // sets the last blink time to now
    // The frame time passed is zero throughout, so the blink can advance only through the injected
    // clock.
    table.level->update(0.0);
    EXPECT_TRUE(table.host->blink.empty());
    // Stops one millisecond short of three seconds; the next step reaches them exactly, and that
    // already counts.
    table.ui.clock.advanceNanoseconds(2'999'000'000);
    table.level->update(0.0);
    EXPECT_TRUE(table.host->blink.empty());
    table.ui.clock.advanceNanoseconds(1'000'000);
    table.level->update(0.0);
    ASSERT_EQ(table.host->blink.size(), 4u);
    // The first phase is read and not assumed: what matters is that the four seats share it and
    // that it turns over next time.
    const bool phase = table.level->isBlinkOn();
    for (const auto& [seat, on] : table.host->blink)
        EXPECT_EQ(on, phase) << seat;
    // The next interval runs from the blink just made, so another full three seconds are needed.
    table.ui.clock.advanceNanoseconds(3'000'000'000);
    table.level->update(0.0);
    EXPECT_NE(table.level->isBlinkOn(), phase);
    EXPECT_EQ(table.host->blink[3], !phase);
}

// The switch, the panel object and the label have to change together: both objects play the
// opening clip, and the camera label is hidden for as long as the panel is open.
TEST(BattleUiLevel, TheCameraSwitchOpensAndClosesThePanel)
{
    BattleUiTable table;
    table.level->setup();
    const auto toggleSwitch = table.object(225456331);
    auto click = std::make_shared<kren::event::Event>(kren::event::Event::click);
    click->node = toggleSwitch;
    table.level->onEvent(click);
    EXPECT_TRUE(table.level->cameraPanel()->isOpen());
    EXPECT_EQ(toggleSwitch->currentAnimationId(), 2036986750u);
    EXPECT_EQ(table.object(1022284376)->currentAnimationId(), 2036986750u);
    EXPECT_FALSE(table.object(1376254340)->isVisible());
    // The same event object serves for the second click, which closes the panel and brings the
    // label back.
    table.level->onEvent(click);
    EXPECT_FALSE(table.level->cameraPanel()->isOpen());
    EXPECT_EQ(toggleSwitch->currentAnimationId(), 1348364264u);
    EXPECT_TRUE(table.object(1376254340)->isVisible());

    // A capture failure drops the picture filter.
    table.option().setFilter(2, false);
    table.level->onEvent(std::make_shared<kren::event::FailCaptureEvent>());
    EXPECT_EQ(table.option().getFilter(), 0);
}

TEST(BattleUiLevel, TheCameraButtonIsRefreshedAboutOnceASecond)
{
    BattleUiTable table;
    table.level->setup();
    table.option().setFilter(1, false);
    // The panel is opened while no second camera is known, so it starts without the button.
    table.level->cameraPanel()->toggle();
    ASSERT_FALSE(table.level->cameraPanel()->cameraButton());
    // Starts the one-second interval. The camera count changes after it, so the button has to wait
    // for the next refresh: not at 999 ms, but at 1000 ms.
    table.level->update(0.0); // the first tick
    table.option().maxCameraIndex = 1; // the capture found a second camera
    table.ui.clock.advanceNanoseconds(999'000'000);
    table.level->update(0.0);
    EXPECT_FALSE(table.level->cameraPanel()->cameraButton());
    table.ui.clock.advanceNanoseconds(1'000'000);
    table.level->update(0.0);
    EXPECT_TRUE(table.level->cameraPanel()->cameraButton());
}

} // namespace
