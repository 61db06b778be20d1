#pragma once
// Asks the context to show a page in the embedded web view, with the callbacks the view hands its
// navigation, loads, script results and title changes to (each may be empty). Dispatched at once by
// the context's openers, or queued by the client.

#include "engine/event/Event.h"
#include "kren/platform/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kren::event {

class OpenUrlEvent : public zek::event::Event {
public:
    using PageCallback = std::function<void(platform::WebViewHelper& helper, const std::string& url)>;
    using ScriptCallback = std::function<void(platform::WebViewHelper& helper, const std::string& output)>;
    using TitleCallback = std::function<void(
        platform::WebViewHelper& helper, const std::string& url, const std::string& title)>;

    explicit OpenUrlEvent(std::shared_ptr<platform::WebView::Param> request)
        : request(std::move(request))
    {
    }

    const std::shared_ptr<platform::WebView::Param> request;
    PageCallback onNavigated;
    PageCallback onLoaded;
    TitleCallback onTitleChanged;
    ScriptCallback onScriptResult;
};

} // namespace kren::event
