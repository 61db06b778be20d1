#include "kren/platform/wx/webview/BrowserControl.h"

#include "tov/Logger.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <webkit2/webkit2.h>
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

// A refused page is a warning: the player sees no page where one was asked for.
void logLine(const std::string& text)
{
    tov::Logger(tov::Logger::kWarn).write(tov::Logger::kWarn, text);
}

// The authority file a control trusts beyond the system's store, and the certificates it has let
// through for a host (host and DER bytes): a second refusal of one of them is final, so a page that
// keeps failing is not loaded again and again.
struct AuthorityTrust {
    std::string file;
    std::set<std::pair<std::string, std::string>> allowed;
};

std::string certificateBytes(GTlsCertificate* certificate)
{
    GByteArray* der = nullptr;
    g_object_get(certificate, "certificate", &der, nullptr);
    if (!der) {
        return {};
    }
    std::string bytes(reinterpret_cast<const char*>(der->data), der->len);
    g_byte_array_unref(der);
    return bytes;
}

std::string describeFlags(GTlsCertificateFlags flags)
{
    static const std::pair<GTlsCertificateFlags, const char*> names[] = {
        { G_TLS_CERTIFICATE_UNKNOWN_CA, "unknown authority" },
        { G_TLS_CERTIFICATE_BAD_IDENTITY, "another host's certificate" },
        { G_TLS_CERTIFICATE_NOT_ACTIVATED, "not yet valid" },
        { G_TLS_CERTIFICATE_EXPIRED, "expired" },
        { G_TLS_CERTIFICATE_REVOKED, "revoked" },
        { G_TLS_CERTIFICATE_INSECURE, "insecure" },
        { G_TLS_CERTIFICATE_GENERIC_ERROR, "unusable" },
    };
    std::string text;
    for (const auto& [flag, name] : names) {
        if ((flags & flag) != 0) {
            text += (text.empty() ? "" : ", ") + std::string(name);
        }
    }
    return text.empty() ? "refused" : text;
}

// Whether the certificate verifies for a server at host:port against the authority file alone.
bool verifiesAgainst(const std::string& file, GTlsCertificate* certificate, const std::string& host, int port,
    std::string& why)
{
    GError* error = nullptr;
    GTlsDatabase* database = g_tls_file_database_new(file.c_str(), &error);
    if (!database) {
        why = std::string("the authority file does not read: ") + (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    GSocketConnectable* identity = g_network_address_new(host.c_str(), static_cast<guint16>(port));
    const GTlsCertificateFlags flags
        = g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
            identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
    g_object_unref(identity);
    g_object_unref(database);
    if (error) {
        why = std::string("the check failed: ") + error->message;
        g_clear_error(&error);
        return false;
    }
    if (flags != 0) {
        why = describeFlags(flags);
        return false;
    }
    return true;
}

struct PendingLoad {
    GWeakRef view;
    std::string address;
};

gboolean loadAgain(gpointer data)
{
    auto* pending = static_cast<PendingLoad*>(data);
    if (auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&pending->view))) {
        webkit_web_view_load_uri(view, pending->address.c_str());
        g_object_unref(view);
    }
    return G_SOURCE_REMOVE;
}

void dropPendingLoad(gpointer data)
{
    auto* pending = static_cast<PendingLoad*>(data);
    g_weak_ref_clear(&pending->view);
    delete pending;
}

// The engine checks certificates against the system's store only. A certificate it refuses is let
// through for its host when it verifies against the authority file, and the page is loaded again;
// TRUE then keeps the engine from reporting this first failure. Otherwise FALSE: the load fails as
// the engine reports it.
gboolean handleTlsErrors(WebKitWebView* view, const gchar* address, GTlsCertificate* certificate,
    GTlsCertificateFlags errors, gpointer data)
{
    auto& trust = *static_cast<AuthorityTrust*>(data);
    const std::string page = address ? address : "";
    GUri* uri = address ? g_uri_parse(address, G_URI_FLAGS_NONE, nullptr) : nullptr;
    const std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    const int port = uri && g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 443;
    if (uri) {
        g_uri_unref(uri);
    }
    const std::string prefix = "web view: the certificate of " + (host.empty() ? page : host);
    if (host.empty() || !certificate) {
        logLine(prefix + " is refused: " + describeFlags(errors));
        return FALSE;
    }
    const auto key = std::make_pair(host, certificateBytes(certificate));
    if (trust.allowed.count(key) != 0) {
        logLine(prefix + " is refused again after it was let through: " + describeFlags(errors));
        return FALSE;
    }
    std::string why;
    if (!verifiesAgainst(trust.file, certificate, host, port, why)) {
        logLine(prefix + " is refused by the system's store (" + describeFlags(errors) + ") and by "
            + trust.file + " (" + why + "): " + page + " is not shown");
        return FALSE;
    }
    trust.allowed.insert(key);
    webkit_web_context_allow_tls_certificate_for_host(
        webkit_web_view_get_context(view), certificate, host.c_str());
    auto* pending = new PendingLoad { {}, page };
    g_weak_ref_init(&pending->view, view);
    // After the engine has finished with the failed load.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &loadAgain, pending, &dropPendingLoad);
    return TRUE;
}

void trustAuthorityFile(wxWebView& view, const std::string& file)
{
    auto* native = static_cast<WebKitWebView*>(view.GetNativeBackend());
    if (file.empty() || !native || !WEBKIT_IS_WEB_VIEW(native)) {
        return;
    }
    g_signal_connect_data(
        native, "load-failed-with-tls-errors", G_CALLBACK(&handleTlsErrors), new AuthorityTrust { file, {} },
        [](gpointer data, GClosure*) { delete static_cast<AuthorityTrust*>(data); }, GConnectFlags(0));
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

std::unique_ptr<BrowserControl> makeWebKitControl(
    wxWindow* parent, const wxSize& size, const std::string& authorityFile)
{
    if (!webKitAvailable()) {
        return nullptr;
    }
    wxWebView* view = wxWebView::New(
        parent, wxID_ANY, "about:blank", wxDefaultPosition, size, wxWebViewBackendWebKit, 0, "wxWebView");
    if (!view) {
        return nullptr;
    }
    trustAuthorityFile(*view, authorityFile);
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
