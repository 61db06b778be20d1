// The game program's entry: the toolkit's entry with the process's command line, assertions off and
// the toolkit's log at the info level, as a release build runs it.
//
// The program's context (kren/GameContext.h, what the program is made of) is handed to the toolkit's
// application from here. Before the toolkit starts, the quit signals are caught (so a logout during start-up
// still ends the game through its quit path) and the single-instance lock is taken: a second instance ends at
// once, before the toolkit, the web engine or any thread of the game has started.

#include "kren/GameContext.h"
#include "kren/framework/ApplicationId.h"
#include "kren/platform/AppMutex.h"
#include "kren/platform/linux/QuitSignals.h"
#include "kren/platform/wx/Application.h"

#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <string_view>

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

namespace {

// The toolkit's help switch: its usage is printed whether or not another instance runs.
bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    kren::platform::gnulinux::QuitSignals::install();
    // Held until the process ends, after the settings were saved.
    std::unique_ptr<kren::platform::AppMutex> lock;
    if (!asksForHelp(argc, argv)) {
        lock = kren::platform::makeAppMutex(kren::framework::kApplicationId);
        if (lock && lock->alreadyExists()) {
            std::fputs("kren: the game is already running\n", stderr);
            return -1;
        }
    }
    kren::platform::wx::Application::setContextMaker([] { return std::make_shared<kren::GameContext>(); });
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    const int code = wxEntry(argc, argv);
    if (const int refused = kren::platform::wx::Application::commandLineExitCode())
        return refused;
    return code;
}
