// The toolkit's side of `framework::openWebTarget` (kren/framework/WebTarget.h): the screens call it
// through the framework, and this layer, which has the default-browser launch, defines it, so that the
// framework includes nothing of the toolkit (as with the web view's factory in Factories.cpp).
//
// Threads: the caller's (WebTarget.h).

#include "kren/framework/WebTarget.h"

#include "kren/platform/wx/webview/WebView.h"

#include "kren/framework/Context.h"

namespace kren::platform::wx {

void openInDefaultBrowser(
    const std::shared_ptr<framework::Context>& context, const std::string& address, const std::string&)
{
    if (context) {
        context->openInBrowser(address);
    }
}

} // namespace kren::platform::wx

namespace kren::framework {

void openWebTarget(std::shared_ptr<Context> context, const std::string& address, const std::string& target)
{
    platform::wx::openInDefaultBrowser(context, address, target);
}

} // namespace kren::framework
