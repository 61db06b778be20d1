// QuorvaneRun: writes the diagnostic report, then runs the game under the
// crash-dump debugger and offers a core file when it fails. It talks to the
// user through message dialogs on a display, and through the terminal
// (standard error, answers on standard input) without one.
//
//   QuorvaneRun [-p dump-file] [-r report-file] [-w working-folder]
//               [-d application-folder] [application-file-name] [-- arguments...]

#include "Launcher.h"
#include "kren/platform/linux/store/UserDirs.h"
#include "tools/common/Paths.h"
#include "tools/common/Prompt.h"
#include "tools/common/Report.h"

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

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    const launcher::LauncherSurroundings surroundings { vosk::tools::getModuleDirectory(),
        kren::platform::gnulinux::appDataDir(), vosk::tools::expandEnvironment };
    const std::unique_ptr<vosk::tools::Prompt> prompt = vosk::tools::makeDesktopPrompt(argc, argv);
    return launcher::runLauncher(arguments, surroundings, *prompt, writeDiagnosticReport);
}
