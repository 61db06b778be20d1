#include "tools/common/Prompt.h"

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <iostream>

namespace vosk::tools {
namespace {

class WxPrompt : public Prompt {
public:
    ~WxPrompt() override { wxEntryCleanup(); }

    PromptAnswer show(
        const std::string& title, const std::string& text, PromptButtons buttons, PromptIcon icon) override
    {
        long style = buttons == PromptButtons::YesNo ? wxYES_NO : wxOK;
        style |= icon == PromptIcon::Question ? wxICON_QUESTION
            : icon == PromptIcon::Error       ? wxICON_ERROR
                                              : wxICON_INFORMATION;
        style |= wxSTAY_ON_TOP | wxCENTRE;
        wxMessageDialog dialog(nullptr, wxString::FromUTF8(text), wxString::FromUTF8(title), style);
        switch (dialog.ShowModal()) {
        case wxID_YES:
            return PromptAnswer::Yes;
        case wxID_NO:
            return PromptAnswer::No;
        case wxID_OK:
            return PromptAnswer::Ok;
        default:
            return PromptAnswer::Closed;
        }
    }
};

class TerminalPrompt : public Prompt {
public:
    PromptAnswer show(
        const std::string& title, const std::string& text, PromptButtons buttons, PromptIcon) override
    {
        std::fprintf(stderr, "%s\n\n%s\n", title.c_str(), text.c_str());
        if (buttons == PromptButtons::Ok)
            return PromptAnswer::Ok;
        // Nobody to ask: the answer is no.
        if (::isatty(STDIN_FILENO) == 0)
            return PromptAnswer::No;
        std::fprintf(stderr, "[y/N] ");
        std::string answer;
        if (!std::getline(std::cin, answer))
            return PromptAnswer::No;
        return answer == "y" || answer == "Y" || answer == "yes" ? PromptAnswer::Yes : PromptAnswer::No;
    }
};

} // namespace

std::unique_ptr<Prompt> makeDesktopPrompt(int& argc, char** argv)
{
    // The toolkit's own messages (such as "no display") go to the error
    // output: a message box of its own is what cannot be shown here.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxApp::SetInstance(new wxApp());
    if (wxEntryStart(argc, argv))
        return std::make_unique<WxPrompt>();
    wxEntryCleanup();
    return std::make_unique<TerminalPrompt>();
}

} // namespace vosk::tools
