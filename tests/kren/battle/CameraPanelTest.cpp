// The camera and stamp panel over the pack's battle2d level: the hit-test table, filters and
// stamps in the settings' FILTERS list, the stamp covers, camera switching and the re-layout.

#include "BattleUiFixture.h"

#include "kren/battle/CameraPanel.h"
#include "kren/event/Event.h"

#include <gtest/gtest.h>

using namespace krentest;
using kren::battle::BattleUi;
using kren::battle::CameraPanel;

namespace {

TEST(CameraPanel, HitTestTable)
{
    // A hit needs press and release in the same cell. The column and row of a miss are never
    // compared, so the zeros in those entries are fillers.
    struct Case {
        glm::vec2 press, release;
        bool hit;
        int column, row;
    };
    // The figures agree with column = (x + 160) / 64 and row = (96 - y) / 64, both cut towards
    // zero. For (64, -64) that is 224 / 64 = 3 and 160 / 64 = 2. Cutting towards zero widens the
    // first column and the first row by almost one cell outwards, which the entries at -223 and 97
    // pin down.
    const Case cases[] = {
        { { -150, 80 }, { -100, 70 }, true, 0, 0 }, // filter cell 0
        { { 20, 10 }, { 40, -40 }, false, 0, 0 }, // rows 1 and 2 differ
        { { 64, -64 }, { 70, -60 }, true, 3, 2 }, // stamp cell 8
        { { -128, -128 }, { -120, -130 }, true, 0, 3 }, // the camera button
        { { -223, 96 }, { -200, 95 }, true, 0, 0 }, // -63 / 64 truncates to 0
        { { -224, 40 }, { -224, 40 }, true, -1, 0 }, // one cell further left
        { { 192, 64 }, { 200, 50 }, true, 5, 0 }, // the pass-through filter's cell
        { { 0, 0 }, { 64, 0 }, false, 0, 0 }, // two columns
        { { 0, 97 }, { 0, 90 }, true, 2, 0 }, // -1 / 64 truncates to 0
    };
    for (const Case& c : cases) {
        // Starts from values outside the panel, so a hit that fails to write the cell shows up as
        // a mismatch.
        CameraPanel::Cell cell { 99, 99 };
        const bool hit = CameraPanel::hitTest(c.press, c.release, cell);
        EXPECT_EQ(hit, c.hit) << c.press.x << ", " << c.press.y;
        if (c.hit) {
            EXPECT_EQ(cell.column, c.column) << c.press.x << ", " << c.press.y;
            EXPECT_EQ(cell.row, c.row) << c.press.x << ", " << c.press.y;
        }
    }
    // Cell centres map back to their cells.
    for (int stamp = 0; stamp < CameraPanel::stampCount; ++stamp) {
        CameraPanel::Cell cell {};
        const glm::vec2 centre = CameraPanel::stampCell(stamp);
        ASSERT_TRUE(CameraPanel::hitTest(centre, centre, cell));
        // Stamps begin on row 1 with five to a row, so column 3 of row 2 gives 3 + 10 - 5 = 8.
        EXPECT_EQ(cell.column + 5 * cell.row - 5, stamp);
    }
}

// A table with its level set up and that level's camera panel at hand. The panel is still closed
// after construction; a test that needs it open calls toggle() itself.
struct OpenPanel {
    explicit OpenPanel(bool isPrivate = false)
    {
        // Must come before setup(): the private game test reads the panel's mesh visibility
        // straight after construction, without opening the panel.
        table.host->privateGame = isPrivate;
        table.level->setup();
        panel = table.level->cameraPanel();
    }
    // Drives the panel from a point instead of a ready cell as onCell() does. Press and release
    // are the same point, so the click cannot straddle two cells. Fractions of the coordinates are
    // dropped.
    void click(glm::vec2 point)
    {
        kren::event::Event event(kren::event::Event::click);
        event.pressPoint = { static_cast<int32_t>(point.x), static_cast<int32_t>(point.y) };
        event.releasePoint = event.pressPoint;
        panel->onClick(event);
    }
    std::vector<int> list() { return table.option().filterList(); }
    // Turns a cell centre into the world position expected of a mark. The 1 in the fourth
    // component lets the group's translation take part. The group's matrix is read on every call,
    // so the result follows a changed layout.
    glm::vec3 placed(glm::vec2 cell)
    {
        const glm::mat4 anchor = table.level->findGroup(192037043)->worldMatrix();
        return glm::vec3(anchor * glm::vec4(cell, 0.0f, 1.0f));
    }
    BattleUiTable table;
    // Points into the level held by the table, so it must not be used after the table is gone.
    CameraPanel* panel = nullptr;
};

TEST(CameraPanel, TheLevelsPanelStaysHiddenUntilOpened)
{
    OpenPanel open;
    // With several cameras available, a missing camera button can only come from the panel being
    // closed.
    open.table.option().maxCameraIndex = 3;
    const auto panelObject = open.table.object(1915872793);
    ASSERT_TRUE(panelObject);
    EXPECT_FALSE(open.panel->isOpen());
    EXPECT_FALSE(panelObject->isVisible()) << "a closed panel draws nothing over the table";
    // Tests the panel's own position, a point that would be the likeliest to hit, so a closed
    // panel must let it pass through.
    EXPECT_FALSE(panelObject->hitTest(glm::vec2(panelObject->locator().getMatrix()[3]), nullptr));
    // The once-a-second tick of a closed panel makes no camera button.
    open.panel->refreshCameraButton(false);
    EXPECT_FALSE(open.panel->cameraButton());
    EXPECT_FALSE(open.panel->cameraButtonOff());
    // toggle() returns the new state: true after opening, false after closing.
    ASSERT_TRUE(open.panel->toggle());
    EXPECT_TRUE(panelObject->isVisible());
    EXPECT_FALSE(open.panel->toggle());
    EXPECT_FALSE(panelObject->isVisible());
}

TEST(CameraPanel, OpeningShowsTheFilterMarkTheStampsOfTheListAndTheTitleOnce)
{
    OpenPanel open;
    // Stamps are stored in the same list as filters, as their index plus 6. So 2 is the filter, 7
    // is stamp 1 and 14 is stamp 8.
    open.table.option().editFilterList([](std::vector<int>& list) { list = { 2, 7, 14 }; });
    // taken() hands over the recorded ids and empties the record, so the later check sees just
    // what opening the panel adds.
    open.table.level->taken();
    ASSERT_TRUE(open.panel->toggle());
    EXPECT_TRUE(open.table.object(1915872793)->isVisible());
    ASSERT_TRUE(open.panel->filterMark());
    // Filter 2 sits in column 2 of the top row: x = -128 + 2 * 64 = 0, y = 64.
    EXPECT_EQ(glm::vec3(open.panel->filterMark()->locator().getMatrix()[3]), open.placed({ 0.0f, 64.0f }));
    EXPECT_TRUE(open.panel->stampMark(1) && open.panel->stampMark(8));
    EXPECT_FALSE(open.panel->stampMark(0));
    EXPECT_EQ(glm::vec3(open.panel->stampMark(8)->locator().getMatrix()[3]), open.placed({ 64.0f, -64.0f }));
    EXPECT_FALSE(open.panel->stampCover(0)) << "a filter is selected: no covers";
    EXPECT_TRUE(open.table.object(335017662)->isVisible());
    EXPECT_EQ(open.table.level->taken(), std::vector<std::uint32_t> { 95734483 });

    // Fetched before closing, because the panel gives up its marks at once while the mark itself
    // still has its disappearing clip to play.
    const auto mark = open.panel->stampMark(8);
    EXPECT_FALSE(open.panel->toggle());
    EXPECT_FALSE(open.table.object(1915872793)->isVisible());
    EXPECT_FALSE(open.panel->filterMark());
    EXPECT_FALSE(open.panel->stampMark(8));
    EXPECT_EQ(mark->currentAnimationId(), BattleUi::clipDisappear);
    EXPECT_FALSE(open.table.object(335017662)->isVisible());
    EXPECT_EQ(open.table.level->taken(), std::vector<std::uint32_t> { 1924397637 });
}

TEST(CameraPanel, StampCellsToggleTheirListValueOnlyWithAFilter)
{
    OpenPanel open;
    open.panel->toggle();
    // No filter: the stamp cells are covered and do nothing.
    EXPECT_TRUE(open.panel->stampCover(0) && open.panel->stampCover(9));
    // Column 3 of row 2 is stamp 8, which would add 14 to the list if a filter were selected.
    open.panel->onCell({ 3, 2 });
    EXPECT_TRUE(open.list().empty());
    open.click(CameraPanel::filterCell(3));
    EXPECT_EQ(open.list(), std::vector<int> { 3 });
    EXPECT_FALSE(open.panel->stampCover(0)) << "the covers leave with a filter";
    open.table.level->taken();
    open.panel->onCell({ 3, 2 }); // stamp cell 8
    EXPECT_EQ(open.list(), (std::vector<int> { 3, 14 }));
    EXPECT_TRUE(open.panel->stampMark(8));
    open.panel->onCell({ 0, 1 }); // stamp cell 0
    // New values go to the end and the list is not sorted: stamp 0 adds 6 after 14.
    EXPECT_EQ(open.list(), (std::vector<int> { 3, 14, 6 }));
    open.panel->onCell({ 3, 2 });
    EXPECT_EQ(open.list(), (std::vector<int> { 3, 6 }));
    EXPECT_FALSE(open.panel->stampMark(8));
    // Both additions record the same id and the removal a different one, in the order of the three
    // calls.
    EXPECT_EQ(open.table.level->taken(), (std::vector<std::uint32_t> { 482188137, 482188137, 47779530 }));
}

TEST(CameraPanel, ChoosingTheFilterAgainMovesItLastAndDoesNothingWhenItIsLast)
{
    OpenPanel open;
    open.panel->toggle();
    open.panel->onCell({ 2, 0 });
    // Column 1 of row 1 is stamp 1, stored as 7, which leaves the filter no longer last in the
    // list.
    open.panel->onCell({ 1, 1 });
    EXPECT_EQ(open.list(), (std::vector<int> { 2, 7 }));
    open.table.level->taken();
    open.panel->onCell({ 2, 0 });
    EXPECT_EQ(open.list(), (std::vector<int> { 7, 2 }));
    EXPECT_EQ(open.table.level->taken(), std::vector<std::uint32_t> { 1807395839 });
    open.panel->onCell({ 2, 0 });
    EXPECT_EQ(open.list(), (std::vector<int> { 7, 2 }));
    // Also shows that the repeated choice was ignored, since an unchanged list alone would not
    // reveal a needless sound.
    EXPECT_TRUE(open.table.level->taken().empty());
    // No filter chosen while none is selected does nothing either; choosing none clears it.
    open.panel->onCell({ 0, 0 });
    // Only the filter value leaves the list. Stamp value 7 stays, though the covers are back over
    // the stamp cells.
    EXPECT_EQ(open.list(), std::vector<int> { 7 });
    EXPECT_TRUE(open.panel->stampCover(0));
    open.table.level->taken();
    open.panel->onCell({ 0, 0 });
    EXPECT_TRUE(open.table.level->taken().empty());
    // The pass-through cell is not a cell of a public game's panel.
    open.panel->onCell({ 5, 0 });
    EXPECT_EQ(open.table.option().getFilter(), 0);
}

TEST(CameraPanel, TheCameraCellSwitchesCamerasWhenThereIsMoreThanOne)
{
    struct Case {
        int maxIndex;
        int index;
        int expected;
    };
    const Case cases[] = {
        { 2, 2, 0 }, { 2, 5, 0 }, // a stale index: (min(5, 2) + 1) mod 3
        { 2, 0, 1 }, { 1, 1, 0 }, { 0, 0, 0 }, // one camera: nothing
        { -1, 0, 0 }, // none found yet
    };
    for (const Case& c : cases) {
        OpenPanel open;
        open.table.option().maxCameraIndex = c.maxIndex;
        open.table.option().cameraIndex = c.index;
        // Selected before opening, because without a filter the button has its disabled look
        // whatever the number of cameras.
        open.table.option().setFilter(1, false);
        open.panel->toggle();
        // The limit is the highest index, not a count: 1 means two cameras, 0 means one and -1
        // means none.
        const bool canSwitch = c.maxIndex >= 1;
        EXPECT_EQ(static_cast<bool>(open.panel->cameraButton()), canSwitch) << c.maxIndex;
        EXPECT_EQ(static_cast<bool>(open.panel->cameraButtonOff()), !canSwitch) << c.maxIndex;
        open.table.level->taken();
        const auto before = open.panel->cameraButton();
        open.click({ -128.0f, -128.0f });
        // With limit 2 and index 0 the next is (0 + 1) mod 3 = 1; with limit 1 and index 1 it
        // wraps to 2 mod 2 = 0. When switching is impossible the index must stay as it was.
        EXPECT_EQ(open.table.option().cameraIndex.load(), canSwitch ? c.expected : c.index) << c.maxIndex;
        EXPECT_EQ(open.table.level->taken(),
            canSwitch ? std::vector<std::uint32_t> { 1807395839 } : std::vector<std::uint32_t> {})
            << c.maxIndex;
        if (canSwitch) {
            EXPECT_NE(open.panel->cameraButton(), before) << "made again";
        }
    }
}

TEST(CameraPanel, WithoutAFilterTheCameraButtonShowsItsDisabledLook)
{
    OpenPanel open;
    // Enough cameras to switch, so the missing filter is the only reason for the disabled look.
    open.table.option().maxCameraIndex = 3;
    open.panel->toggle();
    EXPECT_FALSE(open.panel->cameraButton());
    EXPECT_TRUE(open.panel->cameraButtonOff());
    open.panel->onCell({ 4, 0 });
    // Stands in for the periodic tick, so that the button is up to date with the filter just
    // chosen.
    open.panel->refreshCameraButton(false);
    EXPECT_TRUE(open.panel->cameraButton());
    EXPECT_FALSE(open.panel->cameraButtonOff());
    open.panel->toggle();
    EXPECT_FALSE(open.panel->cameraButton());
    EXPECT_FALSE(open.panel->cameraButtonOff());
}

TEST(CameraPanel, PrivateGamesAllowThePassThroughFilterAndItsMarkStaysAfterARelayout)
{
    OpenPanel open(true);
    const auto panelObject = open.table.object(1915872793);
    // Setup alone picks which of the two meshes shows in a private game; the panel has not been
    // opened yet.
    EXPECT_TRUE(panelObject->findMeshObject(1964522642, 0)->isVisible());
    EXPECT_FALSE(panelObject->findMeshObject(1743709795, 0)->isVisible());
    open.panel->toggle();
    open.panel->onCell({ 5, 0 });
    EXPECT_EQ(open.table.option().getFilter(), 5);
    // Column 5 gives x = -128 + 5 * 64 = 192.
    EXPECT_EQ(glm::vec3(open.panel->filterMark()->locator().getMatrix()[3]), open.placed({ 192.0f, 64.0f }));
    open.table.option().battleLayout = 2;
    // Changing the option moves nothing until the layout is applied. The expected place is then
    // computed afresh from the group, so the mark has to move with its panel.
    open.table.level->applyLayout();
    EXPECT_EQ(glm::vec3(open.panel->filterMark()->locator().getMatrix()[3]), open.placed({ 192.0f, 64.0f }));
}

TEST(CameraPanel, ACaptureFailureSelectsNoFilterAndCoversTheStamps)
{
    OpenPanel open;
    open.table.option().setFilter(2, false);
    open.panel->toggle();
    EXPECT_FALSE(open.panel->stampCover(3));
    // Called directly rather than through a cell, as the change does not come from a click here.
    // The covers must return while the panel stays open.
    open.panel->selectFilter(0);
    EXPECT_EQ(open.table.option().getFilter(), 0);
    EXPECT_TRUE(open.panel->stampCover(3));
    // The flag has to agree with the cover objects checked above.
    EXPECT_NE(open.panel->flags() & CameraPanel::coversShownBit, 0u);
}

} // namespace
