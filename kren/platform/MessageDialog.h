#pragma once

// A message box. It follows the common rule of the dialogs: `show` may be
// called on any thread and returns at once; the dialog runs modally on the
// window thread and its result comes back on the update thread.

#include <functional>
#include <memory>
#include <string>

namespace kren::framework {
class Context;
}

namespace kren::platform {

class MessageDialog : public std::enable_shared_from_this<MessageDialog> {
public:
    virtual ~MessageDialog() = default;
    virtual void show(std::shared_ptr<framework::Context> context) = 0;

    std::string message;
    std::string caption;
    std::string extendedMessage; // not shown when empty
    std::function<void(bool ok)> onResult; // empty: nothing is delivered
};

// The toolkit's message box with these texts; the callback starts empty.
std::shared_ptr<MessageDialog> makeMessageDialog(
    std::string message, std::string caption, std::string extendedMessage);

} // namespace kren::platform
