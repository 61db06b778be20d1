/*
 * Writes each message to one stream and, for a question, reads one line of answer from the other
 * and writes out how it was taken.
 */
#include "tools/common/TerminalPrompt.h"

#include <string>

namespace vosk::tools {

TerminalPrompt::TerminalPrompt(std::FILE* input, std::FILE* output)
    : m_input(input)
    , m_output(output)
{
}

PromptAnswer TerminalPrompt::show(const PromptMessage& message)
{
    if (!message.caption.empty()) {
        std::fprintf(m_output, "[%s]\n", message.caption.c_str());
    }
    std::fprintf(m_output, "%s\n", message.text.c_str());
    if (message.buttons == PromptButtons::Ok) {
        std::fflush(m_output);
        return PromptAnswer::Ok;
    }
    std::fprintf(m_output, "[y/N] ");
    // The question ends without a line end, so a buffered stream could hold it back while fgetc
    // waits.
    std::fflush(m_output);
    std::string line;
    // A last line cut off by the end of input still counts as an answer.
    for (int c = std::fgetc(m_input); c != EOF && c != '\n'; c = std::fgetc(m_input)) {
        line.push_back(static_cast<char>(c));
    }
    // "yes \r" becomes "yes"; leading spaces stay, so " y" is No.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    const bool yes = line == "y" || line == "Y" || line == "yes" || line == "Yes" || line == "はい";
    std::fprintf(m_output, "%s\n", yes ? "yes" : "no");
    return yes ? PromptAnswer::Yes : PromptAnswer::No;
}

void TerminalPrompt::openFolder(const std::string& folder)
{
    std::fprintf(m_output, "folder: %s\n", folder.c_str());
    std::fflush(m_output);
}

} // namespace vosk::tools
