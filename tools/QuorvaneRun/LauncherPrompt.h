#pragma once

// How the launcher talks to the user: message boxes with a caption, a text,
// buttons and an icon, and opening a folder for the user to see. The program
// uses a toolkit dialog on a display and the terminal without one; tests
// script the answers.

#include <string>

namespace launcher {

// The answers keep the message-box values the debugger's handlers compare.
enum class DialogAnswer {
    Ok = 1,
    Cancel = 2,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

enum class DialogButtons { Ok, YesNo };
enum class DialogIcon { Information, Question, Error };

struct DialogMessage {
    std::string caption; // empty: the system's default caption
    std::string text;
    DialogButtons buttons = DialogButtons::Ok;
    DialogIcon icon = DialogIcon::Information;
};

class LauncherPrompt {
public:
    virtual ~LauncherPrompt() = default;
    virtual DialogAnswer show(const DialogMessage& message) = 0;
    virtual void openFolder(const std::string& folder) = 0;
};

} // namespace launcher
