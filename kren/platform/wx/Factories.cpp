// The platform factories of the dialogs and the web view: the toolkit's implementations.

#include "kren/platform/wx/FileDialog.h"
#include "kren/platform/wx/MessageDialog.h"
#include "kren/platform/wx/TextEntry.h"
#include "kren/platform/wx/webview/WebView.h"
#include "tov/FormatTime.h"

#include <cstdio>

namespace kren::platform {

std::shared_ptr<FileDialog> makeFileDialog(
    std::string message, std::string wildcard, std::string defaultDirectory, std::string defaultFileName)
{
    auto dialog = std::make_shared<wx::FileDialog>();
    dialog->message = std::move(message);
    dialog->wildcard = std::move(wildcard);
    dialog->defaultDirectory = std::move(defaultDirectory);
    dialog->defaultFileName = std::move(defaultFileName);
    return dialog;
}

std::shared_ptr<MessageDialog> makeMessageDialog(
    std::string message, std::string caption, std::string extendedMessage)
{
    auto dialog = std::make_shared<wx::MessageDialog>();
    dialog->message = std::move(message);
    dialog->caption = std::move(caption);
    dialog->extendedMessage = std::move(extendedMessage);
    return dialog;
}

std::shared_ptr<TextEntry> makeTextEntry(std::string message, std::string caption, std::string value)
{
    auto entry = std::make_shared<wx::TextEntry>();
    entry->message = std::move(message);
    entry->caption = std::move(caption);
    entry->value = std::move(value);
    return entry;
}

std::shared_ptr<WebView> makeWebView(std::shared_ptr<WebView::Param> param)
{
    if (!wx::webKitAvailable()) {
        std::fprintf(stderr,
            "%s web view unavailable: the toolkit has no WebKit back end; page not shown: %s\n",
            tov::formatTime("%F %T").c_str(), param ? param->url.c_str() : "");
        return nullptr;
    }
    return std::make_shared<wx::WebView>(std::move(param), &wx::makeWebKitControl);
}

} // namespace kren::platform
