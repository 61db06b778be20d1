#include "kren/platform/wx/webview/BrowserControl.h"

#include <wx/webview.h>

namespace kren::platform::wx {

namespace {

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
    return std::make_unique<WebKitControl>(view);
}

} // namespace kren::platform::wx
