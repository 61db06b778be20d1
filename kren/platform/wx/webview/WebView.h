#pragma once
// The embedded web view: a modal dialog holding a browser control that loads the parameter's page,
// reports navigations, loads, title changes and script results to the callbacks, closes itself when
// the page is about to navigate to one of the close addresses (the game gets that address's event),
// hands pages that ask for a new window to the system's browser, and hands its result record back
// when it has closed.
//
// The handlers are bound to the control only for the dialog's modal run and unbound when it ends, so
// a late browser event (a page still loading behind a close address, the control's own teardown)
// reaches nothing. Nothing here touches the component tree from the window thread: the close
// address's event and the LoadUrlEvent are dispatched through the context's update-task queue, in the
// order they happened and before `onClosed`, which goes the same way.
//
// Threads: `show` on the frame thread; the dialog, the control, the handlers, the helper and the
// navigated, loaded, script-result and title-changed callbacks on the window thread; `onClosed` and
// the dispatched events on the frame thread.

#include "kren/platform/WebView.h"
#include "kren/platform/wx/ModalDialogs.h"
#include "kren/platform/wx/webview/BrowserControl.h"

#include <memory>
#include <string>
#include <wx/event.h>

class wxWebViewEvent;

namespace kren::platform::wx {

class WebView : public platform::WebView, public wxEvtHandler {
public:
    // The modal result of a dialog ended by a close address.
    static constexpr int closedByAddress = wxID_OK;

    WebView(std::shared_ptr<Param> param, BrowserControlFactory controlFactory);
    ~WebView() override;

    // Throws the standard bad-weak-pointer exception when no shared pointer owns this view.
    void show(std::shared_ptr<framework::Context> context) override;
    // The UI task: builds the dialog and runs it modally.
    void showModal(const std::shared_ptr<framework::Context>& context);

    // While the dialog runs (window thread): the dialog and the control; empty otherwise.
    const DialogHandle& dialog() const { return m_dialog; }
    BrowserControl* control() const { return m_control.get(); }

    // The six handlers, bound to the control's window during the modal run.
    void handleNavigating(wxWebViewEvent& event);
    void handleNavigated(wxWebViewEvent& event);
    void handleLoaded(wxWebViewEvent& event);
    void handleTitleChanged(wxWebViewEvent& event);
    void handleNewWindow(wxWebViewEvent& event);
    void handleError(wxWebViewEvent& event);

private:
    void bindHandlers(bool bind);
    // Runs `event` through the context's component tree on the frame thread.
    void dispatchLater(std::shared_ptr<zek::event::Event> event);

    BrowserControlFactory m_controlFactory;
    std::weak_ptr<framework::Context> m_context;
    DialogHandle m_dialog;
    std::unique_ptr<BrowserControl> m_control;
    wxWindow* m_boundWindow = nullptr; // the control's window while the handlers are bound
};

// Handed to the callbacks for one call: acts on the open dialog.
class WebViewHelper : public platform::WebViewHelper {
public:
    WebViewHelper(std::weak_ptr<platform::WebView> view, BrowserControl* control, DialogHandle dialog);

    std::shared_ptr<platform::WebView> getWebView() override;
    bool runScript(const std::string& javaScript) override;
    // Queues the close request on the dialog; its default handling ends the modal run.
    void close() override;
    void enableCloseButton(bool enable) override;

private:
    std::weak_ptr<platform::WebView> m_view;
    BrowserControl* m_control; // not owned; lives while the dialog runs
    DialogHandle m_dialog;
};

// Opens the address in the system's default browser when it is an http or https address: on the
// frame thread the current scene's input is locked and a UI task launches the browser (with a busy
// cursor) and unlocks when it is dropped. The target window name is not used.
void openInDefaultBrowser(const std::shared_ptr<framework::Context>& context, const std::string& address,
    const std::string& target);

} // namespace kren::platform::wx
