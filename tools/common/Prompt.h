#pragma once

// How the tools talk to the user: message boxes with a caption, a text, a
// button set and an icon, and a folder opened for the user to see. On a
// display the window toolkit's message dialog shows them (`WxPrompt`);
// without one the terminal prompt writes them to standard error and reads a
// yes-or-no answer from standard input (`TerminalPrompt`). Tests script the
// answers (`ScriptedPrompt`).

#include <memory>
#include <string>

namespace vosk::tools {

enum class PromptButtons { Ok, YesNo };
enum class PromptIcon { Information, Question, Error };

// The answers keep the message-box values that the launcher's debugger
// compares. A box with only an OK button answers Ok however it was closed;
// a question closed without a button answers Cancel.
enum class PromptAnswer {
    Ok = 1,
    Cancel = 2,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

struct PromptMessage {
    std::string caption; // empty: the toolkit's default caption
    std::string text;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::Information;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer show(const PromptMessage& message) = 0;
    virtual void openFolder(const std::string& folder) = 0;
};

// Starts the window toolkit when there is a display and it opens (arguments
// as main got them) and returns its prompt; else the terminal prompt on
// standard input and standard error. The toolkit is shut down when the
// prompt is destroyed.
std::unique_ptr<Prompt> makeDesktopPrompt(int& argc, char** argv);

} // namespace vosk::tools
