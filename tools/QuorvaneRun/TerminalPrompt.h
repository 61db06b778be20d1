#pragma once

// The launcher's prompt without a display: messages go to standard error, a
// Yes/No question reads one line from standard input ("y", "yes" or "はい"
// is Yes; anything else, or the end of input, is No), and a folder to open is
// named on standard error instead.

#include "LauncherPrompt.h"

#include <cstdio>

namespace launcher {

class TerminalPrompt final : public LauncherPrompt {
public:
    TerminalPrompt(std::FILE* input, std::FILE* output);

    DialogAnswer show(const DialogMessage& message) override;
    void openFolder(const std::string& folder) override;

private:
    std::FILE* m_input; // not owned
    std::FILE* m_output; // not owned
};

} // namespace launcher
