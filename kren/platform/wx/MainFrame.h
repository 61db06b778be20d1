#pragma once
// The game's main window: the GL canvas in a shaped sizer, the menu bar (back to the title, quit,
// three window sizes, the webcam and its check, the table-display settings) and the window handlers
// that keep the client area at 16:9, repaint on activation and end the game loop when it closes.
//
// Menu commands never touch scene objects: they change the settings and post events or jumps to the
// game context, which the frame thread handles. Closing lets the final jump to no scene run (within a
// deadline) before the frame loop stops and the window goes.
//
// Threads: window thread only.

#include <cstdint>
#include <memory>
#include <wx/frame.h>
#include <wx/timer.h>

class wxMenu;
class wxMenuBar;

namespace kren::framework {
class Context;
class Option;
} // namespace kren::framework

namespace zek::platform::wx {
class Application;
}

namespace kren::platform::wx {

class Canvas;

class MainFrame : public wxFrame {
public:
    static constexpr int idReturnToTitle = 6000;
    static constexpr int idQuit = 6001;
    static constexpr int idSizeSmall = 6003;
    static constexpr int idSizeNormal = 6004;
    static constexpr int idSizeLarge = 6005;
    static constexpr int idCameraNone = 6015;
    static constexpr int idCameraFirst = 6016; // to 6019
    static constexpr int idCameraCheck = 6020;
    static constexpr int idLayoutFirst = 6021; // 6022
    static constexpr int idToggle1First = 6023; // to 6026
    static constexpr int idToggle2First = 6027; // to 6030
    static constexpr int idToggle3First = 6031; // to 6034
    static constexpr int idTenpaiFirst = 6035; // to 6037
    static constexpr int idTipsOff = 6038;
    static constexpr int cameraSlots = 4;
    // The longest the window waits for the final jump before it closes anyway.
    static constexpr int closeDeadlineMilliseconds = 3000;

    // The canvas draws the context of `application`; a null application makes a frame without canvas,
    // for tests of the menus and handlers. The menus act on `context`.
    MainFrame(zek::platform::wx::Application* application, std::shared_ptr<framework::Context> context);
    ~MainFrame() override;

    // The menu bar of the game (also used by tests on a frame that is never shown).
    static wxMenuBar* buildMenuBar(framework::Context& context);
    // Refreshes the items of `menu` (one menu of the bar or a submenu) from the settings and the scene.
    static void refreshMenu(wxMenu& menu, bool isCameraMenu, framework::Context& context);
    // Runs one menu command; answers whether the id was one of the game's.
    bool runCommand(int id, bool checked);

    // The canvas's idle step binds the activate handler on its first call.
    void bindActivateOnce();
    Canvas* canvas() const { return m_canvas; }
    wxMenu* cameraMenu() const { return m_cameraMenu; }
    // Whether a close has started and waits for the final jump.
    bool isClosing() const { return m_closing; }

    void onClose(wxCloseEvent& event);
    void onSize(wxSizeEvent& event);
    void onActivate(wxActivateEvent& event);
    void onMenuOpen(wxMenuEvent& event);
    void onMenuCommand(wxCommandEvent& event);

private:
    const std::shared_ptr<framework::Context>& context() const { return m_context; }
    void finishClose();

    zek::platform::wx::Application* m_application;
    std::shared_ptr<framework::Context> m_context;
    Canvas* m_canvas = nullptr; // a child window, owned by the toolkit
    wxMenu* m_cameraMenu = nullptr; // owned by the menu bar
    bool m_activateBound = false;
    bool m_closing = false;
    wxTimer m_closeTimer;
    int64_t m_closeStarted = 0;
};

} // namespace kren::platform::wx
