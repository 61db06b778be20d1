#pragma once
// Opens an address in the system's default browser (http and https only), keeping the context for the
// duration of the call; the target window name is not used. Declared here for the screens; the
// toolkit layer defines it (kren/platform/wx/webview/WebTarget.cpp).
//
// Threads: frame thread (the current scene's input is locked there until the browser was asked).

#include <memory>
#include <string>

namespace kren::framework {

class Context;

void openWebTarget(std::shared_ptr<Context> context, const std::string& address, const std::string& target);

} // namespace kren::framework
