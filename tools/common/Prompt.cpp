#include "tools/common/Prompt.h"

#include "tools/common/TerminalPrompt.h"
#include "tools/common/WxPrompt.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

namespace vosk::tools {
namespace {

bool hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

} // namespace

std::unique_ptr<Prompt> makeDesktopPrompt(int& argc, char** argv)
{
    if (hasDisplay()) {
        // The toolkit's own messages go to the error output: a message box
        // of its own may be what cannot be shown.
        delete wxLog::SetActiveTarget(new wxLogStderr());
        wxApp::SetInstance(new wxApp());
        if (wxEntryStart(argc, argv))
            return std::make_unique<WxPrompt>();
        wxEntryCleanup();
    }
    return std::make_unique<TerminalPrompt>(stdin, stderr);
}

} // namespace vosk::tools
