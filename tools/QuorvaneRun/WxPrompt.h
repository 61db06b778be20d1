#pragma once

// The launcher's prompt on a display: stay-on-top message dialogs without an
// owner window, and folders opened with xdg-open. Needs the window toolkit
// to be initialised.

#include "LauncherPrompt.h"

namespace launcher {

class WxPrompt final : public LauncherPrompt {
public:
    DialogAnswer show(const DialogMessage& message) override;
    void openFolder(const std::string& folder) override;
};

// Starts xdg-open on the folder with an argument vector, detached: the
// launcher waits only for the game (its debugger takes any child's end).
void openFolderDetached(const std::string& folder);

} // namespace launcher
