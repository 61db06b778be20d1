/*
 * Shows messages in modal wxWidgets boxes, waiting for each answer, and opens folders through a
 * separate process. wxWidgets must be running when a box is shown; destroying the prompt shuts it
 * down, so no box may follow.
 */
#include "tools/common/WxPrompt.h"

#include <sys/wait.h>
#include <unistd.h>

#include <wx/init.h>
#include <wx/msgdlg.h>

namespace vosk::tools {

WxPrompt::~WxPrompt()
{
    wxEntryCleanup();
}

PromptAnswer WxPrompt::show(const PromptMessage& message)
{
    long style = wxSTAY_ON_TOP | wxCENTRE;
    style |= message.buttons == PromptButtons::YesNo ? wxYES_NO : wxOK;
    switch (message.icon) {
    case PromptIcon::Information:
        style |= wxICON_INFORMATION;
        break;
    case PromptIcon::Question:
        style |= wxICON_QUESTION;
        break;
    case PromptIcon::Error:
        style |= wxICON_ERROR;
        break;
    }
    const wxString caption = message.caption.empty() ? wxString(wxMessageBoxCaptionStr)
                                                     : wxString::FromUTF8(message.caption.c_str());
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(message.text.c_str()), caption, style);
    const int result = dialog.ShowModal();
    // A box with one button has one answer, also when it was closed.
    if (message.buttons == PromptButtons::Ok)
        return PromptAnswer::Ok;
    switch (result) {
    case wxID_YES:
        return PromptAnswer::Yes;
    case wxID_NO:
        return PromptAnswer::No;
    default:
        // Any result other than Yes or No becomes Cancel.
        return PromptAnswer::Cancel;
    }
}

void WxPrompt::openFolder(const std::string& folder)
{
    openFolderDetached(folder);
}

void openFolderDetached(const std::string& folder)
{
    if (folder.empty()) {
        return;
    }
    // Both strings are built before the fork because execvp wants writable pointers, and the child
    // then has nothing to allocate.
    std::string program = "xdg-open";
    std::string argument = folder;
    char* argv[] = { program.data(), argument.data(), nullptr };
    const pid_t middle = fork();
    if (middle == 0) {
        // The grandchild belongs to init once the middle process is gone.
        if (fork() == 0) {
            // The folder goes as one argument with no shell between, so spaces need no quoting.
            execvp(argv[0], argv);
            // _exit skips the exit handlers and stream buffers copied from the parent.
            _exit(127);
        }
        _exit(0);
    }
    if (middle > 0) {
        int status = 0;
        // Collects the middle process, which ends at once; the opened program is not waited for.
        waitpid(middle, &status, 0);
    }
}

} // namespace vosk::tools
