/*
 * Runs a browser control in a modal dialog and turns its events into callbacks, queued game events
 * and log lines. A posted task enters showModal, which builds the dialog, binds the handlers,
 * blocks until the dialog ends, then unbinds, queues the closing callback and clears the members.
 * The handlers depend on the context, dialog and control members set for that run, and hand work
 * for the frame thread to the context's update queue. The C function at the end makes a view whose
 * factory creates the WebKit control.
 */
#include "kren/platform/wx/webview/WebView.h"

#include "kren/platform/wx/webview/WebViewEntry.h"

#include "engine/event/Event.h"
#include "kren/event/LoadUrlEvent.h"
#include "kren/platform/wx/DialogTask.h"
#include "tov/FormatTime.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/webview.h>

namespace kren::platform::wx {

namespace {

void logLine(const std::string& text)
{
    std::fprintf(stderr, "%s %s\n", tov::formatTime("%F %T").c_str(), text.c_str());
}

} // namespace

WebView::WebView(std::shared_ptr<Param> param, BrowserControlFactory controlFactory)
    : platform::WebView(std::move(param))
    , m_controlFactory(std::move(controlFactory))
{
}

WebView::~WebView()
{
    // Returns at once after a finished run, because no window is recorded as bound then.
    bindHandlers(false);
}

void WebView::show(std::shared_ptr<framework::Context> context)
{
    // The task owns a reference to the view, so the view outlives the caller's pointer for as long
    // as the modal run lasts.
    auto self = std::static_pointer_cast<WebView>(shared_from_this());
    postDialogTask(
        context, self, [self](const std::shared_ptr<framework::Context>& live) { self->showModal(live); });
}

void WebView::showModal(const std::shared_ptr<framework::Context>& context)
{
    // ShowModal runs a nested event loop, so another task for this view can arrive while its
    // dialog is open. That call is dropped and queues no closing callback.
    if (!context || m_dialog) {
        return;
    }
    m_context = context;
    // Without a result record or parameter the dialog falls back to a close box and a 640 x 640
    // page.
    const int options = result && result->param ? result->param->options : kOptionCloseBox;
    const wxSize size
        = result && result->param ? wxSize(result->param->width, result->param->height) : wxSize(640, 640);
    const long style = wxCAPTION | wxSYSTEM_MENU | ((options & kOptionCloseBox) != 0 ? wxCLOSE_BOX : 0);
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    m_dialog = makeDialogHandle(
        new wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style, "dialog"));
    m_control = m_controlFactory ? m_controlFactory(m_dialog.get(), size) : nullptr;
    if (m_control && m_control->window()) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 0 without an expand flag keeps the control at the size it was made with. The
        // fit then wraps the dialog around it, which is why the dialog is created with the default
        // size.
        sizer->Add(m_control->window(), 0, 0, 0);
        m_dialog->SetSizerAndFit(sizer);
        m_control->loadUrl(getUrl());
        if ((options & kOptionBareView) != 0) {
            m_control->enableContextMenu(false);
            m_control->enableHistory(false);
        }
        m_dialog->Centre();
        bindHandlers(true);
        {
            ModalDialogScope scope(m_dialog);
            m_dialog->ShowModal();
        }
        // Must come before the resets below, since unbinding calls into the control's window,
        // which belongs to the dialog.
        bindHandlers(false);
    } else {
        // The requester still hears that its page has closed, so nothing waits on it.
        logLine("web view not shown: the browser control could not be made for " + getUrl());
    }
    // The task carries its own copies of the callback and the record, so it does not need the view
    // to be alive when it runs.
    if (onClosed) {
        context->postUpdateTask([callback = onClosed, record = result] { callback(record); });
    }
    // The control object goes first because its window is owned by the dialog. Clearing the dialog
    // also lets showModal run again.
    m_control.reset();
    m_dialog.reset();
    m_context.reset();
}

void WebView::bindHandlers(bool bind)
{
    // A repeated bind or unbind does nothing, so no handler is attached twice. Binding needs a
    // control with a window, which showModal checks beforehand.
    if (bind == (m_boundWindow != nullptr)) {
        return;
    }
    wxWindow* window = bind ? m_control->window() : m_boundWindow;
    // Unbind finds a handler only by the same event type, method and object that Bind was given.
    // One list for both directions keeps the pairs matched.
    const auto each = [&](const auto& type, void (WebView::*handler)(wxWebViewEvent&)) {
        if (bind) {
            window->Bind(type, handler, this);
        } else {
            window->Unbind(type, handler, this);
        }
    };
    each(wxEVT_WEBVIEW_NAVIGATING, &WebView::handleNavigating);
    each(wxEVT_WEBVIEW_NAVIGATED, &WebView::handleNavigated);
    each(wxEVT_WEBVIEW_LOADED, &WebView::handleLoaded);
    each(wxEVT_WEBVIEW_TITLE_CHANGED, &WebView::handleTitleChanged);
    each(wxEVT_WEBVIEW_NEWWINDOW, &WebView::handleNewWindow);
    each(wxEVT_WEBVIEW_ERROR, &WebView::handleError);
    m_boundWindow = bind ? window : nullptr;
}

void WebView::dispatchLater(std::shared_ptr<zek::event::Event> event)
{
    const auto context = m_context.lock();
    if (!context || !event) {
        return;
    }
    // The queued task holds the context weakly, so a waiting event does not keep it alive. If the
    // context is gone by then, the event is dropped.
    std::weak_ptr<framework::Context> weak = context;
    context->postUpdateTask([weak, event = std::move(event)] {
        if (const auto live = weak.lock()) {
            live->dispatchEvent(event);
        }
    });
}

void WebView::handleNavigating(wxWebViewEvent& event)
{
    if (m_context.expired() || !m_dialog || !result || !result->param) {
        return;
    }
    const auto& closeAddresses = result->param->closeAddresses;
    const auto found = closeAddresses.find(event.GetURL().utf8_string());
    if (found == closeAddresses.end()) {
        return;
    }
    // The navigation goes on; the dialog closes before the marked page has loaded.
    dispatchLater(found->second);
    // EndModal is valid only during a modal run; otherwise a close request is made. showModal
    // ignores the result code.
    if (m_dialog->IsModal()) {
        m_dialog->EndModal(closedByAddress);
    } else {
        requestDialogClose(*m_dialog);
    }
}

void WebView::handleNavigated(wxWebViewEvent& event)
{
    if (m_context.expired() || !m_dialog) {
        return;
    }
    if (onNavigated) {
        // The helper borrows the raw control pointer and lives on the stack, so a callback must
        // not keep a reference to it after returning.
        WebViewHelper helper(weak_from_this(), m_control.get(), m_dialog);
        onNavigated(helper, event.GetURL().utf8_string());
    }
}

void WebView::handleLoaded(wxWebViewEvent& event)
{
    if (m_context.expired() || !m_dialog) {
        return;
    }
    const std::string address = event.GetURL().utf8_string();
    // The address is recorded before the callback runs. The LoadUrlEvent below is queued
    // afterwards, whether or not a callback is set.
    setLoadedUrl(address);
    if (onLoaded) {
        WebViewHelper helper(weak_from_this(), m_control.get(), m_dialog);
        onLoaded(helper, address);
    }
    dispatchLater(std::make_shared<kren::event::LoadUrlEvent>(address));
}

void WebView::handleTitleChanged(wxWebViewEvent& event)
{
    if (m_context.expired() || !m_dialog) {
        return;
    }
    const wxString title = event.GetString();
    m_dialog->SetTitle(title);
    setTitle(title.utf8_string());
    if (onTitleChanged) {
        WebViewHelper helper(weak_from_this(), m_control.get(), m_dialog);
        onTitleChanged(helper, event.GetURL().utf8_string(), title.utf8_string());
    }
}

void WebView::handleNewWindow(wxWebViewEvent& event)
{
    const auto context = m_context.lock();
    if (!context) {
        return;
    }
    // No window is made for the page; the browser gets the address on the frame thread, where the
    // current scene can be locked.
    std::weak_ptr<framework::Context> weak = context;
    context->postUpdateTask(
        [weak, address = event.GetURL().utf8_string(), target = event.GetTarget().utf8_string()] {
            if (const auto live = weak.lock()) {
                openInDefaultBrowser(live, address, target);
            }
        });
}

void WebView::handleError(wxWebViewEvent& event)
{
    logLine("error: " + event.GetString().utf8_string());
}

WebViewHelper::WebViewHelper(
    std::weak_ptr<platform::WebView> view, BrowserControl* control, DialogHandle dialog)
    : m_view(std::move(view))
    , m_control(control)
    , m_dialog(std::move(dialog))
{
}

std::shared_ptr<platform::WebView> WebViewHelper::getWebView()
{
    return m_view.lock();
}

// Runs the script and passes its output to the view's result callback before returning, so a
// callback that runs another script nests inside this call. True means the control ran the script,
// even when the view is gone or has no callback and the output is dropped. A missing control
// counts as failure.
bool WebViewHelper::runScript(const std::string& javaScript)
{
    std::string output;
    if (!m_control || !m_control->runScript(javaScript, output)) {
        return false;
    }
    if (const auto view = m_view.lock(); view && view->onScriptResult) {
        view->onScriptResult(*this, output);
    }
    return true;
}

void WebViewHelper::close()
{
    if (m_dialog) {
        requestDialogClose(*m_dialog);
    }
}

void WebViewHelper::enableCloseButton(bool enable)
{
    if (m_dialog) {
        m_dialog->EnableCloseButton(enable);
    }
}

} // namespace kren::platform::wx

// All three pointers are dereferenced and must not be null, though the shared pointer behind the
// first may be empty when WebKit is unavailable. In that case the output is reset, so the caller
// gets an empty view.
extern "C" void kren_wx_make_web_view(const std::shared_ptr<kren::platform::WebView::Param>* param,
    const std::string* authorityFile, std::shared_ptr<kren::platform::WebView>* view)
{
    namespace wx = kren::platform::wx;
    if (!wx::webKitAvailable()) {
        std::fprintf(stderr,
            "%s web view unavailable: the toolkit has no WebKit back end; page not shown: %s\n",
            tov::formatTime("%F %T").c_str(), *param ? (*param)->url.c_str() : "");
        view->reset();
        return;
    }
    *view = std::make_shared<wx::WebView>(
        *param, [authority = *authorityFile](wxWindow* parent, const wxSize& size) {
            return wx::makeWebKitControl(parent, size, authority);
        });
}
