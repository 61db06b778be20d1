// The platform factories of the dialogs and the web view: the toolkit's implementations.

#include "kren/platform/WebView.h"
#include "kren/platform/wx/FileDialog.h"
#include "kren/platform/wx/MessageDialog.h"
#include "kren/platform/wx/TextEntry.h"
#include "tov/FormatTime.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

// Defined where the web view is linked in (the test programs); the program loads it instead.
extern "C" void kren_wx_make_web_view(const std::shared_ptr<kren::platform::WebView::Param>* param,
    const std::string* authorityFile, std::shared_ptr<kren::platform::WebView>* view) __attribute__((weak));

namespace kren::platform {

namespace {

using WebViewMaker
    = void (*)(const std::shared_ptr<WebView::Param>*, const std::string*, std::shared_ptr<WebView>*);

// The web view's entry: linked in, or from the module beside the program, loaded on the first call
// (the browser engine it brings costs start-up time and memory that most sessions never use).
WebViewMaker webViewMaker()
{
    static const WebViewMaker maker = []() -> WebViewMaker {
        if (&kren_wx_make_web_view != nullptr) {
            return &kren_wx_make_web_view;
        }
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::string module = (program.parent_path() / "libkren_webview.so").string();
        void* handle = error ? nullptr : dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            std::fprintf(stderr, "%s web view module %s: %s\n", tov::formatTime("%F %T").c_str(),
                module.c_str(), why ? why : error.message().c_str());
            return nullptr;
        }
        return reinterpret_cast<WebViewMaker>(dlsym(handle, "kren_wx_make_web_view"));
    }();
    return maker;
}

} // namespace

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

std::shared_ptr<WebView> makeWebView(std::shared_ptr<WebView::Param> param, const std::string& authorityFile)
{
    const WebViewMaker maker = webViewMaker();
    if (!maker) {
        std::fprintf(stderr,
            "%s web view unavailable: the web view module did not load; page not shown: %s\n",
            tov::formatTime("%F %T").c_str(), param ? param->url.c_str() : "");
        return nullptr;
    }
    std::shared_ptr<WebView> view;
    maker(&param, &authorityFile, &view);
    return view;
}

} // namespace kren::platform
