#pragma once

// A file chooser. It follows the common rule of the dialogs: `show` may be
// called on any thread and returns at once; the dialog runs modally on the
// window thread and its result comes back on the update thread.

#include <functional>
#include <memory>
#include <string>

namespace kren::framework {
class Context;
}

namespace kren::platform {

class FileDialog : public std::enable_shared_from_this<FileDialog> {
public:
    virtual ~FileDialog() = default;
    virtual void show(std::shared_ptr<framework::Context> context) = 0;

    std::string message;
    std::string wildcard;
    std::string defaultDirectory;
    std::string defaultFileName;
    std::function<void(bool ok, const std::string& path)> onResult; // empty: nothing is delivered
};

// The toolkit's file-open dialog with these texts; the callback starts empty.
std::shared_ptr<FileDialog> makeFileDialog(
    std::string message, std::string wildcard, std::string defaultDirectory, std::string defaultFileName);

} // namespace kren::platform
