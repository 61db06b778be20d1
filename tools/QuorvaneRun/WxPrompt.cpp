/*
 * Shows launcher messages as modal wxWidgets dialogs and hands folders to xdg-open in a process of
 * its own. Caption and text are UTF-8 and are converted explicitly, so the result does not depend
 * on the locale.
 */
#include "WxPrompt.h"

#include <sys/wait.h>
#include <unistd.h>

#include <wx/msgdlg.h>

namespace launcher {

DialogAnswer WxPrompt::show(const DialogMessage& message)
{
    long style = wxSTAY_ON_TOP | wxCENTRE;
    style |= message.buttons == DialogButtons::YesNo ? wxYES_NO : wxOK;
    switch (message.icon) {
    case DialogIcon::Information:
        style |= wxICON_INFORMATION;
        break;
    case DialogIcon::Question:
        style |= wxICON_QUESTION;
        break;
    case DialogIcon::Error:
        style |= wxICON_ERROR;
        break;
    }
    const wxString caption = message.caption.empty() ? wxString(wxMessageBoxCaptionStr)
                                                     : wxString::FromUTF8(message.caption.c_str());
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(message.text.c_str()), caption, style);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return DialogAnswer::Yes;
    case wxID_NO:
        return DialogAnswer::No;
    case wxID_CANCEL:
        return DialogAnswer::Cancel;
    // An OK-only dialog ends with wxID_OK, which lands here.
    default:
        return DialogAnswer::Ok;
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
    std::string program = "xdg-open";
    // execvp takes writable char pointers, so the folder is copied; both strings are made before
    // the fork.
    std::string argument = folder;
    char* argv[] = { program.data(), argument.data(), nullptr };
    const pid_t middle = fork();
    if (middle == 0) {
        // The grandchild belongs to init once the middle process is gone.
        if (fork() == 0) {
            execvp(argv[0], argv);
            // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied
            // from the launcher.
            _exit(127);
        }
        _exit(0);
    }
    if (middle > 0) {
        int status = 0;
        // The middle process exits at once, so this wait is short, and it leaves no zombie for
        // another wait to pick up.
        waitpid(middle, &status, 0);
    }
}

} // namespace launcher
