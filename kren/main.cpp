// The game program's entry: the toolkit's entry with the process's command line, assertions off and
// the toolkit's log at the info level, as a release build runs it.

#include "kren/platform/wx/Application.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(kren::platform::wx::Application);

// In the address-sanitizer flavour: allocations that the desktop's own libraries keep until the
// process ends are not the game's leaks. Our own code is never listed here.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libfontconfig\n"
           "leak:libX11\n"
           "leak:libdbus-1\n"
           "leak:libpango\n"
           "leak:libcairo\n";
}

int main(int argc, char** argv)
{
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
