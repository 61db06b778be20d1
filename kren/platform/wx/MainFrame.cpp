/*
 * Builds the game's top-level window and turns menu choices into option changes and requests
 * posted to the context. Menu state is not kept in step as options change; onMenuOpen has
 * refreshMenu recompute it from the options and a scene snapshot each time a menu opens. Size
 * events are fitted to the design shape and stored in the options. An ordinary close happens in
 * stages: onClose vetoes it and asks the scene to leave, a timer polls for that, and finishClose
 * stops the canvas and destroys the window.
 */
#include "kren/platform/wx/MainFrame.h"

#include "engine/platform/wx/Application.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/platform/wx/Canvas.h"
#include "kren/platform/wx/WindowSizeRule.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace kren::platform::wx {

namespace {

constexpr const char* frameTitle = "Quorvane-2.05.00.009";

// Text ids of the table-display menu.
constexpr uint32_t battleMenuText = 1215871272;
constexpr uint32_t layoutMenuText = 138220358;
constexpr std::array<uint32_t, 2> layoutItemTexts = { 948700154, 562385472 };
constexpr uint32_t tenpaiMenuText = 86246807;
constexpr std::array<uint32_t, 3> tenpaiItemTexts = { 1366550550, 352499031, 1887324098 };
constexpr uint32_t tipsOffText = 1001970942;

// One submenu of four radio items. Item j has the id firstId + j, and j is also the value kept in
// the options, so the order of the texts is the order of the stored values.
struct ToggleRow {
    uint32_t menuText;
    std::array<uint32_t, 4> itemTexts;
    int firstId;
};
constexpr std::array<ToggleRow, 3> toggleRows = { {
    { 1233246853, { 1174833747, 1613317074, 351762045, 734297047 }, MainFrame::idToggle1First },
    { 1351125823, { 1216974256, 186579153, 219484284, 1549445415 }, MainFrame::idToggle2First },
    { 663731113, { 69438766, 1692177391, 1285279676, 1207952712 }, MainFrame::idToggle3First },
} };

struct SizeItem {
    int id;
    int width;
    int height;
};
// runCommand indexes this table with id - idSizeSmall, so the rows must stay in id order and the
// ids consecutive.
constexpr std::array<SizeItem, 3> sizeItems = { {
    { MainFrame::idSizeSmall, 960, 540 },
    { MainFrame::idSizeNormal, 1280, 720 },
    { MainFrame::idSizeLarge, 1920, 1080 },
} };

// Bits of the settings' run flags.
constexpr uint32_t captureFailedFlag = 1u << 0;
constexpr uint32_t cameraCheckFlag = 1u << 1;

wxString utf8(const char* text)
{
    // The literals hold UTF-8; a plain conversion to wxString would read them in the current
    // locale's encoding.
    return wxString::FromUTF8(text);
}

// A text-table label. The toolkit refuses an empty label for an item of its own id, so a missing
// text shows as a blank.
wxString tableLabel(framework::Context& context, uint32_t textId)
{
    const std::string text = context.getText(textId);
    return text.empty() ? wxString(" ") : wxString::FromUTF8(text);
}

wxMenuItem* findItem(wxMenu& menu, int id)
{
    // FindItem also searches submenus, unlike the FindChildItem used for the camera entries, which
    // looks only at the menu's own items.
    return menu.FindItem(id);
}

// An id that is not in the menu is passed over, which lets refreshMenu apply the same list of
// checks to whichever menu has opened.
void checkWhen(wxMenu& menu, int id, bool checked)
{
    if (auto* item = findItem(menu, id)) {
        // A radio item is unchecked by checking another of its group.
        if (checked || item->GetKind() == wxITEM_CHECK) {
            item->Check(checked);
        }
    }
}

void enableWhen(wxMenu& menu, int id, bool enabled)
{
    if (auto* item = findItem(menu, id)) {
        item->Enable(enabled);
    }
}

void removeChild(wxMenu& menu, int id)
{
    if (auto* item = menu.FindChildItem(id)) {
        // Destroy deletes the item as well as detaching it, so a pointer to it must not be used
        // afterwards.
        menu.Destroy(item);
    }
}

bool isBusy(const framework::Context::SceneSnapshot& scene)
{
    return scene.busy || scene.transitionRunning;
}

int64_t steadyMilliseconds()
{
    // The steady clock keeps the close deadline right even when the system time is changed during
    // the wait.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

wxIcon makeIcon()
{
    // A plain square in the game's colours; the window manager scales it.
    wxBitmap bitmap(32, 32);
    {
        // The inner block ends the drawing context, which releases the bitmap before the icon
        // copies it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(16, 96, 64)));
        dc.Clear();
        dc.SetBrush(wxBrush(wxColour(240, 232, 208)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(8, 6, 16, 20);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

} // namespace

MainFrame::MainFrame(zek::platform::wx::Application* application, std::shared_ptr<framework::Context> context)
    : wxFrame(nullptr, wxID_ANY, frameTitle, wxDefaultPosition, wxDefaultSize,
        wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX, "frame")
    , m_application(application)
    , m_context(std::move(context))
{
    const auto& game = m_context;
    if (m_application) {
        // The frame is the canvas's parent window and so deletes it; m_canvas is a plain pointer.
        // Without an application there is no canvas, and the code below checks for that.
        m_canvas = new Canvas(this, m_application);
    }
    SetIcon(makeIcon());
    if (game) {
        SetMenuBar(buildMenuBar(*game));
        // Position 2 is the third menu appended in buildMenuBar. Adding or moving a menu before it
        // means changing this index, or the wrong menu gets the camera entries.
        m_cameraMenu = GetMenuBar()->GetMenu(2);
        Bind(wxEVT_MENU_OPEN, &MainFrame::onMenuOpen, this);
        Bind(wxEVT_MENU, &MainFrame::onMenuCommand, this);
    }
    SetMinClientSize(wxSize(960, 540));
    if (game) {
        auto& option = game->getOption();
        SetClientSize(option.windowWidth.load(), option.windowHeight.load());
    } else {
        SetClientSize(1280, 720);
    }
    if (m_canvas) {
        auto* sizer = new wxGridSizer(1, 1, 0, 0);
        // wxSHAPED keeps the canvas's ratio of width to height as it scales, and the centring
        // splits whatever space is left over.
        sizer->Add(m_canvas, 0, wxSHAPED | wxALIGN_CENTER);
        SetSizer(sizer);
    }
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onClose, this);
    Bind(wxEVT_SIZE, &MainFrame::onSize, this);
    // Polls while a close is under way. The window goes once the scene has left and no transition
    // runs, or when the deadline has passed, so a stuck scene cannot hold it open.
    m_closeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        const auto game = this->context();
        const auto scene = game ? game->sceneSnapshot() : framework::Context::SceneSnapshot();
        const bool jumped = !scene.hasSight && !scene.transitionRunning;
        if (jumped || steadyMilliseconds() - m_closeStarted >= closeDeadlineMilliseconds) {
            finishClose();
        }
    });
}

MainFrame::~MainFrame()
{
    m_closeTimer.Stop();
}

// Creates the items without their check marks, which refreshMenu sets later. Each menu belongs to
// the bar or parent menu it is appended to, so nothing here is deleted by hand. Texts from the
// table are read once, when the bar is built.
wxMenuBar* MainFrame::buildMenuBar(framework::Context& context)
{
    auto* bar = new wxMenuBar;

    auto* game = new wxMenu;
    game->Append(idReturnToTitle, utf8("タイトルに戻る"));
    game->AppendSeparator();
    game->Append(idQuit, utf8("終了"));
    bar->Append(game, "Quorvane");

    auto* view = new wxMenu;
    auto* sizes = new wxMenu;
    sizes->AppendCheckItem(idSizeSmall, utf8("小(960x540)"));
    sizes->AppendCheckItem(idSizeNormal, utf8("標準(1280x720)"));
    sizes->AppendCheckItem(idSizeLarge, utf8("大(1920x1080)"));
    view->AppendSubMenu(sizes, utf8("サイズ"));
    bar->Append(view, utf8("表示"));

    // Filled when it opens.
    bar->Append(new wxMenu, utf8("カメラ"));

    auto* battle = new wxMenu;
    auto* layout = new wxMenu;
    for (size_t i = 0; i < layoutItemTexts.size(); ++i) {
        layout->AppendRadioItem(idLayoutFirst + static_cast<int>(i), tableLabel(context, layoutItemTexts[i]));
    }
    battle->AppendSubMenu(layout, tableLabel(context, layoutMenuText));
    battle->AppendSeparator();
    for (const auto& row : toggleRows) {
        auto* toggle = new wxMenu;
        for (size_t j = 0; j < row.itemTexts.size(); ++j) {
            // Radio items appended in a row form one group, so exactly one of a row's four is
            // checked at a time.
            toggle->AppendRadioItem(row.firstId + static_cast<int>(j), tableLabel(context, row.itemTexts[j]));
        }
        battle->AppendSubMenu(toggle, tableLabel(context, row.menuText));
    }
    battle->AppendSeparator();
    auto* tenpai = new wxMenu;
    for (size_t i = 0; i < tenpaiItemTexts.size(); ++i) {
        tenpai->AppendRadioItem(idTenpaiFirst + static_cast<int>(i), tableLabel(context, tenpaiItemTexts[i]));
    }
    battle->AppendSubMenu(tenpai, tableLabel(context, tenpaiMenuText));
    battle->AppendSeparator();
    battle->AppendCheckItem(idTipsOff, tableLabel(context, tipsOffText));
    bar->Append(battle, tableLabel(context, battleMenuText));
    return bar;
}

// Runs for each menu that opens and tries the ids of all menus on it; those it does not contain
// are skipped. Only the camera entries are created or removed here, which is why they need the
// isCameraMenu flag.
void MainFrame::refreshMenu(wxMenu& menu, bool isCameraMenu, framework::Context& context)
{
    const auto& option = context.getOption();
    const auto scene = context.sceneSnapshot();

    enableWhen(menu, idReturnToTitle, !isBusy(scene));
    const int width = option.windowWidth.load();
    const int height = option.windowHeight.load();
    for (const auto& size : sizeItems) {
        // These are check items, so a window dragged to another size, such as 1600 x 900, can
        // leave all three unticked.
        checkWhen(menu, size.id, width == size.width && height == size.height);
    }

    if (isCameraMenu) {
        const int max = option.maxCameraIndex.load();
        // A stored index above the highest camera shows the highest one: with 3 stored and max 1,
        // camera 1 is ticked while the option stays 3. A negative max means no camera, and the
        // loop then removes every slot.
        const int selected = std::min(option.cameraIndex.load(), max);
        for (int i = 0; i < cameraSlots; ++i) {
            const int id = idCameraFirst + i;
            if (i > max) {
                removeChild(menu, id);
                continue;
            }
            // Removal takes the highest indexes and appending adds the next ones, so the slots
            // stay in ascending order from one opening to the next.
            wxMenuItem* item = menu.FindChildItem(id);
            if (!item) {
                item = menu.AppendRadioItem(id, utf8("カメラ:") + wxString::Format("%d", i));
            }
            if (i == selected) {
                item->Check(true);
            }
        }
        const uint32_t flags = option.runFlags.load();
        // With no camera the menu holds one of two entries. If the check flag is clear it is a
        // disabled label, worded by whether capture failed; if the flag is set it is the
        // camera-check command. As soon as a camera exists both are removed.
        if (max < 0 && (flags & cameraCheckFlag) == 0) {
            const wxString label = utf8((flags & captureFailedFlag) != 0 ? "なし" : "オフ");
            if (wxMenuItem* item = menu.FindChildItem(idCameraNone)) {
                if (item->GetItemLabel() != label) {
                    item->SetItemLabel(label);
                }
            } else {
                menu.Append(idCameraNone, label)->Enable(false);
            }
        } else {
            removeChild(menu, idCameraNone);
        }
        if (max < 0 && (flags & cameraCheckFlag) != 0) {
            wxMenuItem* item = menu.FindChildItem(idCameraCheck);
            if (!item) {
                item = menu.Append(idCameraCheck, utf8("カメラチェック"));
            }
            item->Enable(scene.hasSight && !scene.modalOpen);
        } else {
            removeChild(menu, idCameraCheck);
        }
    }

    const int layout = option.battleLayout.load();
    checkWhen(menu, idLayoutFirst, layout == 0);
    checkWhen(menu, idLayoutFirst + 1, layout == 1);
    // Listed in the order of toggleRows, since the loop pairs the two by index.
    const std::array<int, 3> toggles
        = { option.battleToggle1.load(), option.battleToggle2.load(), option.battleToggle3.load() };
    for (size_t row = 0; row < toggleRows.size(); ++row) {
        for (int j = 0; j < 4; ++j) {
            const int id = toggleRows[row].firstId + j;
            checkWhen(menu, id, toggles[row] == j);
            enableWhen(menu, id, !scene.battleOutsideOrdinaryMode);
        }
    }
    const int tenpai = option.battleTenpai.load();
    for (int i = 0; i < 3; ++i) {
        checkWhen(menu, idTenpaiFirst + i, tenpai == i);
    }
    checkWhen(menu, idTipsOff, option.battleTipsOff.load());
}

// Returns whether the id belongs to this frame, not whether anything changed: a return to the
// title during a busy scene is dropped but still gives true. On false, onMenuCommand skips the
// event so that other handlers can see it.
bool MainFrame::runCommand(int id, bool checked)
{
    const auto game = context();
    if (!game) {
        return false;
    }
    auto& option = game->getOption();
    const auto inRange = [id](int first, int count) { return id >= first && id < first + count; };
    if (id == idReturnToTitle) {
        // Asked again because the scene may have become busy after the menu was opened and its
        // item enabled.
        if (!isBusy(game->sceneSnapshot())) {
            game->postJump(false);
        }
    } else if (id == idQuit) {
        Close(false);
    } else if (inRange(idSizeSmall, 3)) {
        const auto& size = sizeItems[static_cast<size_t>(id - idSizeSmall)];
        // The options are not written here; onSize stores the size when the resulting size event
        // arrives.
        SetClientSize(size.width, size.height);
        Layout();
    } else if (inRange(idCameraFirst, cameraSlots)) {
        option.cameraIndex = id - idCameraFirst;
        option.markDirty();
    } else if (id == idCameraCheck) {
        game->postOpenDialog(6);
    } else if (inRange(idLayoutFirst, 2)) {
        option.battleLayout = id - idLayoutFirst;
        option.markDirty();
        // The argument tells which group changed: 0 for the layout, 1 for any of the three
        // toggles, 2 for the tenpai setting.
        game->postBattleSetting(0);
    } else if (inRange(idToggle1First, 4) || inRange(idToggle2First, 4) || inRange(idToggle3First, 4)) {
        if (inRange(idToggle1First, 4)) {
            option.battleToggle1 = id - idToggle1First;
        } else if (inRange(idToggle2First, 4)) {
            option.battleToggle2 = id - idToggle2First;
        } else {
            option.battleToggle3 = id - idToggle3First;
        }
        option.markDirty();
        game->postBattleSetting(1);
    } else if (inRange(idTenpaiFirst, 3)) {
        option.battleTenpai = id - idTenpaiFirst;
        option.markDirty();
        game->postBattleSetting(2);
    } else if (id == idTipsOff) {
        option.battleTipsOff = checked;
        option.markDirty();
    } else {
        return false;
    }
    return true;
}

void MainFrame::bindActivateOnce()
{
    // Canvas::idle calls this on every pass; without the flag each pass would add another handler,
    // and one activation would repaint many times.
    if (!m_activateBound) {
        m_activateBound = true;
        Bind(wxEVT_ACTIVATE, &MainFrame::onActivate, this);
    }
}

void MainFrame::onMenuCommand(wxCommandEvent& event)
{
    if (!runCommand(event.GetId(), event.IsChecked())) {
        event.Skip();
    }
}

void MainFrame::onMenuOpen(wxMenuEvent& event)
{
    // Skipped before the early return, so the toolkit's own handling goes on in either case.
    event.Skip();
    wxMenu* menu = event.GetMenu();
    const auto game = context();
    if (!menu || !game) {
        return;
    }
    refreshMenu(*menu, menu == m_cameraMenu, *game);
}

void MainFrame::onSize(wxSizeEvent& event)
{
    const wxSize windowSize = event.GetSize();
    if (windowSize.GetWidth() == 0 || windowSize.GetHeight() == 0) {
        return;
    }
    const wxSize client = WindowToClientSize(windowSize);
    // An empty result leaves the window and the options untouched. The SetClientSize below can
    // bring another size event here, so the fitting must settle on sizes it has produced itself,
    // or the window would keep resizing.
    const auto fitted = designShapeClientSize(client.GetWidth(), client.GetHeight());
    if (!fitted) {
        return;
    }
    if (const auto game = context()) {
        auto& option = game->getOption();
        option.windowWidth = fitted->width;
        option.windowHeight = fitted->height;
        option.markDirty();
    }
    SetClientSize(fitted->width, fitted->height);
    Layout();
}

void MainFrame::onActivate(wxActivateEvent& event)
{
    event.Skip();
    Refresh(true);
}

void MainFrame::onClose(wxCloseEvent& event)
{
    const auto game = context();
    // A forced close cannot be held back, and without a context there is no scene to wait for, so
    // both finish at once.
    if (!event.CanVeto() || !game) {
        finishClose();
        return;
    }
    event.Veto();
    // A further close request during the wait is vetoed as well, but it neither posts a second
    // jump nor restarts the deadline.
    if (m_closing) {
        return;
    }
    // The jump to no scene is handled by the frame thread, so the loop keeps running until the
    // scene has left (or the deadline passes); only then does it stop and the window go.
    m_closing = true;
    game->postJumpNone();
    // Set before the timer starts, since the first tick, about 10 ms later, already measures the
    // deadline from it.
    m_closeStarted = steadyMilliseconds();
    m_closeTimer.Start(10);
}

// The canvas is stopped first so that its frame thread no longer runs when the windows are
// deleted. Its destructor calls stop again, so stop must bear a second call. Destroy defers
// deleting a top-level window until pending events are handled, which lets the timer or close
// handler that called this return normally.
void MainFrame::finishClose()
{
    m_closeTimer.Stop();
    if (m_canvas) {
        m_canvas->stop();
    }
    Destroy();
}

} // namespace kren::platform::wx
