#pragma once
// The browser control inside the web-view dialog, behind a small interface so that the dialog's
// handlers can be driven by a fake control in tests. The control's window raises the toolkit's
// web-view events (navigating, navigated, loaded, title changed, new window, error); the dialog binds
// its handlers to that window.
//
// The real control is the toolkit's web view with its WebKitGTK back end.
//
// Threads: window thread only.

#include <functional>
#include <memory>
#include <string>
#include <wx/gdicmn.h>

class wxWindow;

namespace kren::platform::wx {

class BrowserControl {
public:
    virtual ~BrowserControl() = default;

    // The control's window, a child of the dialog and owned by it; it raises the web-view events.
    virtual wxWindow* window() = 0;
    virtual void loadUrl(const std::string& address) = 0;
    // Runs a script in the page; false when the control reports failure. `output` gets the script's
    // result as UTF-8 (empty when it cannot be converted).
    virtual bool runScript(const std::string& javaScript, std::string& output) = 0;
    virtual void enableContextMenu(bool enable) = 0;
    virtual void enableHistory(bool enable) = 0;
};

// Makes the control in `parent` at the given client size; empty when it cannot be made.
using BrowserControlFactory
    = std::function<std::unique_ptr<BrowserControl>(wxWindow* parent, const wxSize& size)>;

// Whether the toolkit's WebKit back end is available in this build and on this machine.
bool webKitAvailable();
// The toolkit's web view on its WebKit back end, starting at "about:blank". A page whose certificate
// the engine refuses against the system's store is loaded again, once, when the certificate verifies
// for the page's host against the authorities of `authorityFile` (PEM; empty: none); otherwise its
// load fails as the engine reports it.
std::unique_ptr<BrowserControl> makeWebKitControl(
    wxWindow* parent, const wxSize& size, const std::string& authorityFile);

} // namespace kren::platform::wx
