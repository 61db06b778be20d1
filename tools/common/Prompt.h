#pragma once

// How the tools talk to the user: message boxes with a title, a text, a
// button set and an icon. The desktop prompt shows the window toolkit's
// message dialog; without a display it writes to standard error and reads a
// yes-or-no answer from a terminal. Tests give scripted answers.

#include <memory>
#include <string>

namespace vosk::tools {

enum class PromptButtons { Ok, YesNo };
enum class PromptIcon { Information, Question, Error };
enum class PromptAnswer { Ok, Yes, No, Closed };

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer show(
        const std::string& title, const std::string& text, PromptButtons buttons, PromptIcon icon)
        = 0;
};

// Starts the window toolkit when a display can be opened (arguments as main
// got them) and returns its prompt; else the terminal prompt. The toolkit
// is shut down when the prompt is destroyed.
std::unique_ptr<Prompt> makeDesktopPrompt(int& argc, char** argv);

} // namespace vosk::tools
