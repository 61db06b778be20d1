#pragma once

// The tools' prompt without a display: a message goes to the output stream
// (its caption in brackets on the line before it), a Yes/No question reads
// one line from the input stream ("y", "Y", "yes", "Yes" or "はい" is Yes;
// anything else, or the end of input, is No), and a folder to open is named
// on the output instead. The program gives it standard input and standard
// error; a script on standard input answers its questions.

#include "tools/common/Prompt.h"

#include <cstdio>

namespace vosk::tools {

class TerminalPrompt final : public Prompt {
public:
    TerminalPrompt(std::FILE* input, std::FILE* output);

    PromptAnswer show(const PromptMessage& message) override;
    void openFolder(const std::string& folder) override;

private:
    std::FILE* m_input; // not owned
    std::FILE* m_output; // not owned
};

} // namespace vosk::tools
