/*
 * Passes its three arguments on unchanged to openInDefaultBrowser, so callers need not include the
 * webview header.
 */
#include "kren/framework/WebTarget.h"

#include "kren/platform/wx/webview/WebView.h"

namespace kren::framework {

void openWebTarget(std::shared_ptr<Context> context, const std::string& address, const std::string& target)
{
    platform::wx::openInDefaultBrowser(context, address, target);
}

} // namespace kren::framework
