#pragma once
// The toolkit's message box: one modal box with an OK button, shown on the window thread while the
// scene underneath takes no input. Its text is copied to the clipboard (so that it can be pasted
// elsewhere) and the answer comes back on the update thread.
//
// The box is the toolkit's generic message dialog: GTK's native one runs a loop of its own that
// ignores the queued close request of the modal-dialog registry, which must be able to end every
// toolkit dialog.
//
// Threads: `show` on the frame thread; the box on the window thread; the result on the frame thread.

#include "kren/platform/MessageDialog.h"

namespace kren::platform::wx {

class MessageDialog : public platform::MessageDialog {
public:
    // Throws the standard bad-weak-pointer exception when no shared pointer owns this object.
    void show(std::shared_ptr<framework::Context> context) override;

private:
    void runModal(const std::shared_ptr<framework::Context>& context);
};

} // namespace kren::platform::wx
