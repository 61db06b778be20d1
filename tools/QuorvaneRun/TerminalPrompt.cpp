/*
 * Prints launcher messages as plain text and turns a typed line into Yes or No; both streams are
 * borrowed and must stay open while the prompt is used.
 */
#include "TerminalPrompt.h"

#include <string>

namespace launcher {

TerminalPrompt::TerminalPrompt(std::FILE* input, std::FILE* output)
    : m_input(input)
    , m_output(output)
{
}

DialogAnswer TerminalPrompt::show(const DialogMessage& message)
{
    if (!message.caption.empty()) {
        std::fprintf(m_output, "[%s]\n", message.caption.c_str());
    }
    std::fprintf(m_output, "%s\n", message.text.c_str());
    // A message with only an OK button has nothing to decide, so the input is left untouched.
    if (message.buttons == DialogButtons::Ok) {
        std::fflush(m_output);
        return DialogAnswer::Ok;
    }
    std::fprintf(m_output, "[y/N] ");
    std::fflush(m_output);
    std::string line;
    // c stays an int so that EOF differs from every byte; end of input leaves what was read so
    // far.
    for (int c = std::fgetc(m_input); c != EOF && c != '\n'; c = std::fgetc(m_input)) {
        line.push_back(static_cast<char>(c));
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    const bool yes = line == "y" || line == "Y" || line == "yes" || line == "Yes" || line == "はい";
    std::fprintf(m_output, "%s\n", yes ? "yes" : "no");
    return yes ? DialogAnswer::Yes : DialogAnswer::No;
}

void TerminalPrompt::openFolder(const std::string& folder)
{
    std::fprintf(m_output, "folder: %s\n", folder.c_str());
    std::fflush(m_output);
}

} // namespace launcher
