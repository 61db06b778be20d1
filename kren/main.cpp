// The game program's entry: the toolkit's entry with the process's command line, assertions off and
// the toolkit's log at the info level, as a release build runs it.

#include "kren/platform/wx/Application.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(kren::platform::wx::Application);

int main(int argc, char** argv)
{
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
