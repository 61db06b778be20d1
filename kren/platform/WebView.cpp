/*
 * Keeps the records behind a web view: the table that maps close addresses to events, and the
 * shared result that collects the loaded url and title for onClosed.
 */
#include "kren/platform/WebView.h"

#include "engine/event/Event.h"

namespace kren::platform {

void WebView::Param::setValue(const std::string& address, std::shared_ptr<zek::event::Event> event)
{
    closeAddresses.insert_or_assign(address, std::move(event));
}

std::shared_ptr<zek::event::Event> WebView::Param::getValue(const std::string& address) const
{
    // A lookup with find leaves the table unchanged when the address is missing.
    const auto found = closeAddresses.find(address);
    return found == closeAddresses.end() ? nullptr : found->second;
}

WebView::WebView(std::shared_ptr<Param> param)
    : result(std::make_shared<Result>(Result { std::move(param), {}, {} }))
{
}

WebView::~WebView() = default;

std::string WebView::getUrl() const
{
    // The result member is public and may have been reset, so both pointers are tested.
    if (!result || !result->param)
        return {};
    return result->param->url;
}

void WebView::setLoadedUrl(std::string url)
{
    if (result)
        result->loadedUrl = std::move(url);
}

void WebView::setTitle(std::string title)
{
    if (result)
        result->title = std::move(title);
}

} // namespace kren::platform
