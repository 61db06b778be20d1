#pragma once

// A one-line text prompt. It follows the common rule of the dialogs: `show`
// may be called on any thread and returns at once; the dialog runs modally
// on the window thread and its result comes back on the update thread.

#include <functional>
#include <memory>
#include <string>

namespace kren::framework {
class Context;
}

namespace kren::platform {

class TextEntry : public std::enable_shared_from_this<TextEntry> {
public:
    // Bits of `options`.
    static constexpr int kOptionCode = 1; // the entry is a code
    static constexpr int kOptionAllowEmpty = 2; // an empty result is accepted

    virtual ~TextEntry() = default;
    virtual void show(std::shared_ptr<framework::Context> context) = 0;

    std::string message;
    std::string caption;
    std::string value; // the initial text, then the last accepted one
    int maxLength = 0; // 0: no limit
    int maxWidth = 0; // 0: no limit
    std::function<void(bool ok, const std::string& text)> onResult; // empty: nothing is delivered
    int options = 0;
};

// The toolkit's text prompt with these texts; the limits and options start at 0, the callback empty.
std::shared_ptr<TextEntry> makeTextEntry(std::string message, std::string caption, std::string value);

} // namespace kren::platform
