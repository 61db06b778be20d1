#include "kren/platform/wx/webview/BrowserControl.h"

#include <nlohmann/json.hpp>
#include <wx/webview.h>

namespace kren::platform::wx {

namespace {

// Pages never reach the engine's own new-window path, which aborts the whole program on this engine
// version when a page opens a window: window.open and links to another target are handed over as a
// script message instead and raised as the toolkit's new-window event.
constexpr const char* newWindowHandler = "krenNewWindow";
constexpr const char* newWindowScript = R"js((function() {
  function post(address, target) {
    try {
      var handler = window.krenNewWindow || window.webkit.messageHandlers.krenNewWindow;
      handler.postMessage(JSON.stringify(
          { url: new URL(String(address), document.baseURI).href, target: String(target || "") }));
    } catch (e) {}
  }
  window.open = function(address, target) { post(address, target); return null; };
  document.addEventListener("click", function(event) {
    var node = event.target;
    while (node && !(node.tagName === "A" && node.href)) node = node.parentElement;
    if (!node) return;
    var target = node.getAttribute("target");
    if (target && target !== "_self" && target !== "_parent" && target !== "_top") {
      event.preventDefault();
      post(node.href, target);
    }
  }, true);
})();)js";

// A new-window request of a page: its address and target, both texts; nothing when malformed.
void raiseNewWindow(wxWebView& view, const wxString& message)
{
    const auto document = nlohmann::json::parse(message.utf8_string(), nullptr, false);
    if (!document.is_object() || !document.contains("url") || !document["url"].is_string()) {
        return;
    }
    const std::string target = document.contains("target") && document["target"].is_string()
        ? document["target"].get<std::string>()
        : "";
    wxWebViewEvent event(wxEVT_WEBVIEW_NEWWINDOW, view.GetId(),
        wxString::FromUTF8(document["url"].get<std::string>()), wxString::FromUTF8(target));
    event.SetEventObject(&view);
    view.HandleWindowEvent(event);
}

class WebKitControl : public BrowserControl {
public:
    explicit WebKitControl(wxWebView* view)
        : m_view(view)
    {
    }
    wxWindow* window() override { return m_view; }
    void loadUrl(const std::string& address) override { m_view->LoadURL(wxString::FromUTF8(address)); }
    bool runScript(const std::string& javaScript, std::string& output) override
    {
        wxString result;
        if (!m_view->RunScript(wxString::FromUTF8(javaScript), &result)) {
            return false;
        }
        output = result.utf8_string();
        return true;
    }
    void enableContextMenu(bool enable) override { m_view->EnableContextMenu(enable); }
    void enableHistory(bool enable) override { m_view->EnableHistory(enable); }

private:
    wxWebView* m_view; // owned by its parent dialog
};

} // namespace

bool webKitAvailable()
{
    return wxWebView::IsBackendAvailable(wxWebViewBackendWebKit);
}

std::unique_ptr<BrowserControl> makeWebKitControl(wxWindow* parent, const wxSize& size)
{
    if (!webKitAvailable()) {
        return nullptr;
    }
    wxWebView* view = wxWebView::New(
        parent, wxID_ANY, "about:blank", wxDefaultPosition, size, wxWebViewBackendWebKit, 0, "wxWebView");
    if (!view) {
        return nullptr;
    }
    if (view->AddScriptMessageHandler(newWindowHandler)
        && view->AddUserScript(newWindowScript, wxWEBVIEW_INJECT_AT_DOCUMENT_START)) {
        view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [view](wxWebViewEvent& event) {
            // The toolkit leaves the handler's name empty on this back end; ours is the only one.
            if (event.GetMessageHandler().empty() || event.GetMessageHandler() == newWindowHandler) {
                raiseNewWindow(*view, event.GetString());
            }
        });
    }
    return std::make_unique<WebKitControl>(view);
}

} // namespace kren::platform::wx
