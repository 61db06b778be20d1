#pragma once
// The toolkit's file-open dialog (an existing file), shown modally on the window thread while the
// scene underneath takes no input; the choice comes back on the update thread as (ok, UTF-8 path).
//
// Threads: `show` on the frame thread; the dialog on the window thread; the result on the frame
// thread.

#include "kren/platform/FileDialog.h"

namespace kren::platform::wx {

class FileDialog : public platform::FileDialog {
public:
    // Throws the standard bad-weak-pointer exception when no shared pointer owns this object.
    void show(std::shared_ptr<framework::Context> context) override;

private:
    void runModal(const std::shared_ptr<framework::Context>& context);
};

} // namespace kren::platform::wx
