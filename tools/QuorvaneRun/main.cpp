// QuorvaneRun: writes the diagnostic report, then runs the game under the
// crash-dump debugger and offers a core file when it fails. It talks to the
// user through message dialogs on a display, and through the terminal
// (standard error, answers on standard input) without one.
//
//   QuorvaneRun [-p dump-file] [-r report-file] [-w working-folder]
//               [-d application-folder] [application-file-name] [-- arguments...]

#include "Launcher.h"
#include "LauncherLog.h"
#include "TerminalPrompt.h"
#include "WxPrompt.h"
#include "kren/platform/linux/store/UserDirs.h"
#include "tools/common/Paths.h"
#include "tools/common/Report.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The report of this machine, with the OpenGL test tool's block when the tool sits beside the launcher.
bool writeDiagnosticReport(const std::string& reportPath)
{
    const auto sources = vosk::tools::MachineSources::system(vosk::tools::getModuleDirectory());
    return vosk::tools::writeReport(vosk::tools::gatherReportFacts(sources), reportPath);
}

bool hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    const launcher::LauncherSurroundings surroundings { vosk::tools::getModuleDirectory(),
        kren::platform::gnulinux::appDataDir(), vosk::tools::expandEnvironment };

    bool toolkitStarted = false;
    if (hasDisplay()) {
        wxApp::SetInstance(new wxApp());
        toolkitStarted = wxEntryStart(argc, argv);
    }
    std::unique_ptr<launcher::LauncherPrompt> prompt;
    if (toolkitStarted) {
        prompt = std::make_unique<launcher::WxPrompt>();
    } else {
        prompt = std::make_unique<launcher::TerminalPrompt>(stdin, stderr);
    }

    const int exitCode = launcher::runLauncher(arguments, surroundings, *prompt, writeDiagnosticReport);
    prompt.reset();
    if (toolkitStarted) {
        wxEntryCleanup();
    }
    return exitCode;
}
