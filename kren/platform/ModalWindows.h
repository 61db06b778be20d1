#pragma once
// The toolkit's modal windows as the game asks for them outside the toolkit layer.

namespace kren::platform {

// Window thread: asks the newest native modal window to close (a request it may veto), so that an
// in-game message box is not left under it. False when none is open.
bool closeTopmostModalWindow();

} // namespace kren::platform
