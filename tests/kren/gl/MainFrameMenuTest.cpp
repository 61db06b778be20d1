// The main frame's menus and window handlers on real toolkit menus and an unshown frame without a
// canvas, acting on a test game context.

#include "KrenWxEnvironment.h"

#include "kren/event/BattleSettingEvent.h"
#include "kren/event/JumpEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/platform/wx/MainFrame.h"

#include <wx/menu.h>

using kren::platform::wx::MainFrame;

namespace {

// Initialising this constant makes the registration call during static initialisation, before a
// test starts. The comma expression discards the call's result and yields true, and nothing reads
// the value afterwards.
[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

// Gives each test a running context and a frame built on it. A test writes options or scene flags
// into the context, has openMenu bring the items in line, and reads the items back through item or
// cameraLabels. In the other direction it sends a command to the frame and picks up the resulting
// events with posted.
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = krentest::makeRunningContext();
        frame = new MainFrame(nullptr, context);
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion, which the toolkit carries out when
        // idle. The condition below never holds, so the event loop gets its 10 milliseconds to
        // delete the frame before the next test builds another.
        frame->Destroy();
        krentest::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(10));
    }
    wxMenuBar& bar() { return *frame->GetMenuBar(); }
    // FindItem also searches submenus and gives null for an unknown id, so a test that
    // dereferences the result must name an item the bar holds.
    wxMenuItem* item(int id) { return bar().FindItem(id); }
    // Refreshes a menu without showing it. The pointer comparison tells refreshMenu whether it has
    // the camera menu, whose entries are built at that point; the other menus keep their items and
    // have their state updated.
    void openMenu(int index)
    {
        wxMenu* menu = bar().GetMenu(static_cast<size_t>(index));
        MainFrame::refreshMenu(*menu, menu == frame->cameraMenu(), *context);
    }
    // Flattens each entry to one string, so a single comparison covers order, text, check and
    // enabled state: a checked camera 1 reads "カメラ:1 *", and a disabled entry ends in " (off)".
    std::vector<std::string> cameraLabels()
    {
        std::vector<std::string> labels;
        for (const auto* entry : frame->cameraMenu()->GetMenuItems()) {
            labels.push_back(entry->GetItemLabelText().utf8_string()
                + (entry->IsCheckable() && entry->IsChecked() ? " *" : "")
                + (entry->IsEnabled() ? "" : " (off)"));
        }
        return labels;
    }
    // Steps one frame first, so that events posted since the last one reach the front, then keeps
    // those of type T in their order. The pointers are borrowed from the context's events: use
    // them before stepping another frame.
    template<typename T> std::vector<const T*> posted()
    {
        context->updateFrame();
        std::vector<const T*> found;
        for (const auto& event : context->front().events) {
            if (const auto* typed = dynamic_cast<const T*>(event.get())) {
                found.push_back(typed);
            }
        }
        return found;
    }

    std::shared_ptr<krentest::TestContext> context;
    // Not a smart pointer, because the toolkit deletes its windows itself; TearDown asks for that
    // with Destroy.
    MainFrame* frame = nullptr;
};

} // namespace

TEST_F(MenuFixture, FrameIsTitledAndNotMaximisable)
{
    EXPECT_EQ(frame->GetTitle(), "Quorvane-2.05.00.009");
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(frame->GetWindowStyleFlag() & wxMAXIMIZE_BOX, 0);
    EXPECT_EQ(frame->GetMinClientSize(), wxSize(960, 540));
    EXPECT_EQ(bar().GetMenuCount(), 4u);
    EXPECT_EQ(bar().GetMenuLabelText(0), "Quorvane");
    EXPECT_EQ(bar().GetMenuLabelText(2).utf8_string(), "カメラ");
    EXPECT_EQ(frame->cameraMenu(), bar().GetMenu(2));
    EXPECT_EQ(frame->cameraMenu()->GetMenuItemCount(), 0u);
    // Relies on the ids from layout to tips being contiguous: an id added between them without a
    // menu item fails here.
    for (int id = MainFrame::idLayoutFirst; id <= MainFrame::idTipsOff; ++id) {
        EXPECT_NE(item(id), nullptr) << id;
    }
}

TEST_F(MenuFixture, SizeItemsCheckOnlyTheStoredSize)
{
    struct Row {
        int width;
        int height;
        int checked; // 0 for none
    };
    const Row rows[] = { { 1280, 720, MainFrame::idSizeNormal }, { 960, 540, MainFrame::idSizeSmall },
        { 1920, 1080, MainFrame::idSizeLarge }, { 1300, 731, 0 } };
    // All rows use the same menu, so a refresh must also clear the check left by the row before.
    // The last size, 1300x731, matches no item and must leave all three unchecked.
    for (const auto& row : rows) {
        context->getOption().windowWidth = row.width;
        context->getOption().windowHeight = row.height;
        openMenu(1);
        for (const int id : { MainFrame::idSizeSmall, MainFrame::idSizeNormal, MainFrame::idSizeLarge }) {
            EXPECT_EQ(item(id)->IsChecked(), id == row.checked)
                << row.width << "x" << row.height << " item " << id;
        }
    }
}

TEST_F(MenuFixture, CameraMenuFollowsTheCamerasFound)
{
    auto& option = context->getOption();
    // The maximum is inclusive: 1 means cameras 0 and 1. The stored index 3 lies beyond it, so the
    // check falls on the last camera, and on camera 0 once the maximum drops to 0.
    option.maxCameraIndex = 1;
    option.cameraIndex = 3;
    openMenu(2);
    EXPECT_EQ(cameraLabels(), std::vector<std::string>({ "カメラ:0", "カメラ:1 *" }));
    option.maxCameraIndex = 0;
    openMenu(2);
    EXPECT_EQ(cameraLabels(), std::vector<std::string>({ "カメラ:0 *" }));

    // No camera known: "off", or "none" once the capture failed.
    option.maxCameraIndex = -1;
    option.runFlags = 0;
    openMenu(2);
    EXPECT_EQ(cameraLabels(), std::vector<std::string>({ "オフ (off)" }));
    option.runFlags = 1;
    openMenu(2);
    EXPECT_EQ(cameraLabels(), std::vector<std::string>({ "なし (off)" }));

    // On the home screen: only the camera check, enabled while no window or dialog is open.
    auto sight = std::make_shared<krentest::FlagSight>();
    context->sightManager()->changeSight(sight, nullptr);
    context->updateFrame();
    option.runFlags = 2;
    openMenu(2);
    EXPECT_EQ(cameraLabels(), std::vector<std::string>({ "カメラチェック" }));
    sight->modalOpen = true;
    context->updateFrame();
    openMenu(2);
    EXPECT_EQ(cameraLabels(), std::vector<std::string>({ "カメラチェック (off)" }));
}

TEST_F(MenuFixture, TableSettingsAreCheckedAndTogglesDisabledOutsideOrdinaryModes)
{
    auto& option = context->getOption();
    // Each value is an offset from its group's first id, so toggle 2 at 0 checks the group's first
    // item and toggle 3 at 3 its fourth.
    option.battleLayout = 1;
    option.battleToggle1 = 2;
    option.battleToggle2 = 0;
    option.battleToggle3 = 3;
    option.battleTenpai = 2;
    option.battleTipsOff = true;
    auto sight = std::make_shared<krentest::FlagSight>();
    sight->battleOutsideOrdinaryMode = true;
    context->sightManager()->changeSight(sight, nullptr);
    context->updateFrame();
    openMenu(3);
    EXPECT_TRUE(item(MainFrame::idLayoutFirst + 1)->IsChecked());
    EXPECT_TRUE(item(MainFrame::idToggle1First + 2)->IsChecked());
    EXPECT_TRUE(item(MainFrame::idToggle2First)->IsChecked());
    EXPECT_TRUE(item(MainFrame::idToggle3First + 3)->IsChecked());
    EXPECT_TRUE(item(MainFrame::idTenpaiFirst + 2)->IsChecked());
    EXPECT_TRUE(item(MainFrame::idTipsOff)->IsChecked());
    // The three toggle groups fill the ids from idToggle1First up to, but not including,
    // idTenpaiFirst.
    for (int id = MainFrame::idToggle1First; id < MainFrame::idTenpaiFirst; ++id) {
        EXPECT_FALSE(item(id)->IsEnabled()) << id;
    }
    for (const int id : { MainFrame::idLayoutFirst, MainFrame::idTenpaiFirst, MainFrame::idTipsOff }) {
        EXPECT_TRUE(item(id)->IsEnabled()) << id;
    }
    sight->battleOutsideOrdinaryMode = false;
    context->updateFrame();
    openMenu(3);
    EXPECT_TRUE(item(MainFrame::idToggle2First + 1)->IsEnabled());
}

TEST_F(MenuFixture, CommandsStoreSettingsAndPostEvents)
{
    auto& option = context->getOption();
    auto& memory = static_cast<kren::framework::MemoryOption&>(option);
    // Compared as a difference, so changes counted before the commands do not matter. The five
    // accepted commands add one each; the refused id 6002 adds nothing.
    const int dirtyBefore = memory.dirtyCount();
    EXPECT_TRUE(frame->runCommand(MainFrame::idToggle2First + 3, true));
    EXPECT_TRUE(frame->runCommand(MainFrame::idLayoutFirst + 1, true));
    EXPECT_TRUE(frame->runCommand(MainFrame::idTenpaiFirst + 1, true));
    EXPECT_TRUE(frame->runCommand(MainFrame::idTipsOff, true));
    EXPECT_TRUE(frame->runCommand(MainFrame::idCameraFirst + 2, true));
    EXPECT_FALSE(frame->runCommand(6002, true));
    EXPECT_EQ(option.battleToggle2.load(), 3);
    EXPECT_EQ(option.battleLayout.load(), 1);
    EXPECT_EQ(option.battleTenpai.load(), 1);
    EXPECT_TRUE(option.battleTipsOff.load());
    EXPECT_EQ(option.cameraIndex.load(), 2);
    EXPECT_EQ(memory.dirtyCount(), dirtyBefore + 5);
    std::vector<int> masks;
    for (const auto* setting : posted<kren::event::BattleSettingEvent>()) {
        masks.push_back(setting->mask);
    }
    // In posting order, not sorted. Five settings were stored but only three events came, so a
    // stored setting does not imply a BattleSettingEvent.
    EXPECT_EQ(masks, std::vector<int>({ 2, 1, 4 }));

    EXPECT_TRUE(frame->runCommand(MainFrame::idCameraCheck, true));
    const auto dialogs = posted<kren::event::OpenDialogEvent>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->kind, 6);
}

TEST_F(MenuFixture, ReturnToTitleOnlyWhenNoSceneIsBusy)
{
    auto sight = std::make_shared<krentest::FlagSight>();
    sight->busy = true;
    context->sightManager()->changeSight(sight, nullptr);
    context->updateFrame();
    openMenu(0);
    EXPECT_FALSE(item(MainFrame::idReturnToTitle)->IsEnabled());
    // Calls the command directly although its item is disabled: the command must refuse by itself
    // while the scene is busy, not rely on the menu.
    frame->runCommand(MainFrame::idReturnToTitle, false);
    EXPECT_TRUE(posted<kren::event::JumpEvent>().empty());

    sight->busy = false;
    context->updateFrame();
    openMenu(0);
    EXPECT_TRUE(item(MainFrame::idReturnToTitle)->IsEnabled());
    frame->runCommand(MainFrame::idReturnToTitle, false);
    const auto jumps = posted<kren::event::JumpEvent>();
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0]->kind, kren::event::JumpEvent::title);
}

TEST_F(MenuFixture, SizeHandlerKeeps16By9AndIgnoresAMinimisedWindow)
{
    auto& option = context->getOption();
    struct Row {
        wxSize client;
        wxSize expected;
    };
    // The width becomes the larger of the client width and height * 16 / 9, and the height follows
    // as width * 9 / 16, both rounded down. 1300x700 keeps 1300 and gets 731 (from 731.25);
    // 1000x1000 widens to 1777 and then gets 999 (from 999.56).
    const Row rows[] = { { { 1300, 700 }, { 1300, 731 } }, { { 1366, 705 }, { 1366, 768 } },
        { { 1000, 1000 }, { 1777, 999 } }, { { 1920, 1080 }, { 1920, 1080 } } };
    for (const auto& row : rows) {
        // A size event carries the outer window size, while the rows and the stored option are
        // client sizes.
        wxSizeEvent event(frame->ClientToWindowSize(row.client));
        frame->onSize(event);
        EXPECT_EQ(wxSize(option.windowWidth.load(), option.windowHeight.load()), row.expected)
            << row.client.x << "x" << row.client.y;
    }
    wxSizeEvent minimised(wxSize(0, 0));
    // A width none of the rows produces, so a write by the handler would show.
    option.windowWidth = 1111;
    frame->onSize(minimised);
    EXPECT_EQ(option.windowWidth.load(), 1111);
}

TEST_F(MenuFixture, CloseWaitsForTheFinalJumpThenDestroysTheFrame)
{
    // A current scene: the close posts the jump to no scene and keeps the window until the
    // scene has left.
    auto sight = std::make_shared<krentest::FlagSight>();
    context->sightManager()->changeSight(sight, nullptr);
    context->updateFrame();
    // A second frame, since TearDown still destroys the fixture's own.
    auto* closing = new MainFrame(nullptr, context);
    // Shared with the handler by value, so the flag stays valid even if the window is deleted
    // after the test body has returned.
    auto destroyed = std::make_shared<bool>(false);
    // Destroy events also travel up from child windows, so only one whose object is the frame
    // itself counts.
    closing->Bind(wxEVT_DESTROY, [destroyed, closing](wxWindowDestroyEvent& event) {
        *destroyed = *destroyed || event.GetEventObject() == closing;
        event.Skip();
    });
    closing->Close(false);
    EXPECT_TRUE(closing->isClosing());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(closing));
    const auto jumps = posted<kren::event::JumpEvent>();
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0]->kind, kren::event::JumpEvent::none);
    // The fade runs with the frame loop: one second out and one in, stepped here at 60 frames a
    // second. The window stays while it runs.
    context->setFixedFrameRate(60.0);
    // The fade's two seconds take about 120 frames at this rate; the limit of 300 leaves room and
    // ends the loop if the transition never finishes.
    for (int i = 0;
         i < 300 && (context->sceneSnapshot().hasSight || context->sceneSnapshot().transitionRunning); ++i) {
        context->updateFrame();
    }
    EXPECT_FALSE(context->sceneSnapshot().hasSight);
    EXPECT_FALSE(context->sceneSnapshot().transitionRunning);
    EXPECT_FALSE(*destroyed);
    // Once the jump has run the window goes well before the close deadline.
    const auto jumped = std::chrono::steady_clock::now();
    // Deletion is deferred, so either sign will do: the window already gone, or queued to go.
    EXPECT_TRUE(krentest::runEventLoopUntil(
        [&] { return *destroyed || wxTheApp->IsScheduledForDestruction(closing); }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - jumped,
        std::chrono::milliseconds(MainFrame::closeDeadlineMilliseconds));
}
