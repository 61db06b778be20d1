#pragma once
// The program's main window as the game asks for it outside the toolkit layer.

namespace kren::platform {

// Window thread: asks the main window to close without forcing it, the normal close path that shuts
// the program down. Nothing when there is no main window.
void requestMainWindowClose();

} // namespace kren::platform
