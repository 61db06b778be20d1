#pragma once

// The embedded web view's interface with its parameter and result records.
// Navigating to one of the parameter's close addresses dispatches that
// address's event and closes the view. `show` follows the common rule of the
// dialogs (any thread, returns at once, runs on the window thread); the
// navigation, load, script and title callbacks run on the window thread
// while the view is open, and `onClosed` comes back on the update thread.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zek::event {
class Event;
}

namespace kren::framework {
class Context;
}

namespace kren::platform {

class WebViewHelper;

class WebView : public std::enable_shared_from_this<WebView> {
public:
    // Bits of Param::options.
    static constexpr int kOptionCloseBox = 1; // the dialog has a close box
    static constexpr int kOptionBareView = 2; // no context menu and no navigation history

    struct Param {
        explicit Param(std::string pageUrl)
            : url(std::move(pageUrl))
        {
        }

        // Puts `event` under `address`, replacing an event already there.
        void setValue(const std::string& address, std::shared_ptr<zek::event::Event> event);
        // The event of that exact address; empty when there is none.
        std::shared_ptr<zek::event::Event> getValue(const std::string& address) const;

        std::string url; // the page to open
        int width = 640; // client width of the browser control, pixels
        int height = 640; // client height
        int options = kOptionCloseBox;
        std::map<std::string, std::shared_ptr<zek::event::Event>> closeAddresses;
    };

    // Shared between the view and the onClosed callback.
    struct Result {
        std::shared_ptr<Param> param;
        std::string loadedUrl; // last page that finished loading
        std::string title; // last page title
    };

    // The result record is made at once, holding `param`.
    explicit WebView(std::shared_ptr<Param> param);
    virtual ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    virtual void show(std::shared_ptr<framework::Context> context) = 0;

    // The url the view was made with; empty without a parameter record.
    std::string getUrl() const;
    void setLoadedUrl(std::string url);
    void setTitle(std::string title);

    std::function<void(WebViewHelper& helper, const std::string& url)> onNavigated;
    std::function<void(WebViewHelper& helper, const std::string& url)> onLoaded;
    std::function<void(WebViewHelper& helper, const std::string& output)> onScriptResult;
    std::function<void(WebViewHelper& helper, const std::string& url, const std::string& title)>
        onTitleChanged;
    std::function<void(std::shared_ptr<Result> result)> onClosed;
    std::shared_ptr<Result> result;
};

// Handed by reference to the web view's callbacks; valid only during the
// call.
class WebViewHelper {
public:
    // The view; empty when it no longer exists.
    virtual std::shared_ptr<WebView> getWebView() = 0;
    virtual bool runScript(const std::string& javaScript) = 0;
    virtual void close() = 0;
    virtual void enableCloseButton(bool enable) = 0;

protected:
    ~WebViewHelper() = default;
};

// The toolkit's web view for a request, its result record made at once; empty (and a line on standard
// error) when the machine has no browser engine for it. `authorityFile` (PEM; empty: none) is the one
// authority the view trusts beyond the system's store, as the program's web client does (WEB_CA_FILE).
std::shared_ptr<WebView> makeWebView(std::shared_ptr<WebView::Param> param, const std::string& authorityFile);

} // namespace kren::platform
