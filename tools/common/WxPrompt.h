#pragma once

// The tools' prompt on a display: stay-on-top message dialogs without an
// owner window, and folders opened with xdg-open. Made by
// `makeDesktopPrompt` once the window toolkit is started; destroying it
// shuts the toolkit down.

#include "tools/common/Prompt.h"

namespace vosk::tools {

class WxPrompt final : public Prompt {
public:
    WxPrompt() = default;
    WxPrompt(const WxPrompt&) = delete;
    WxPrompt& operator=(const WxPrompt&) = delete;
    ~WxPrompt() override;

    PromptAnswer show(const PromptMessage& message) override;
    void openFolder(const std::string& folder) override;
};

// Starts xdg-open on the folder with an argument vector, detached: the tool
// waits for nothing but the short-lived middle process (the launcher's
// debugger takes the end of any child of its own).
void openFolderDetached(const std::string& folder);

} // namespace vosk::tools
