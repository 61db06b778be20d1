#pragma once

// The launcher's settings, its command line and its two steps: the
// diagnostic step writes the report and shows its folder; the application
// step starts the game under the crash-dump debugger and waits for it.
//
// The report itself is written by the shared report code, handed in as a
// `ReportWriter`; the launcher only tells the user where it is. Everything
// the user sees goes through the tools' `vosk::tools::Prompt`.
//
// Exit code of `runLauncher`: 0 after the usage text, after a No at the
// confirmation, and when the game ended with exit code 0; 1 when it could not
// be started, ended with another code or by a signal, or was ended after a dump.

#include "tools/common/Prompt.h"

#include <functional>
#include <string>
#include <vector>

namespace launcher {

struct LauncherSettings {
    std::string dumpPath;
    std::string reportPath;
    std::string workingFolder;
    std::string applicationFolder;
    std::string applicationFileName;
    std::vector<std::string> arguments; // passed to the game as they are
    bool usageWanted = false;
};

// Where the launcher stands: its own folder (empty when unknown), the data
// folder, and the environment expansion its values go through.
struct LauncherSurroundings {
    std::string moduleDirectory;
    std::string dataDirectory;
    std::function<std::string(const std::string&)> expand;
};

// Writes the diagnostic report at the path; false when it was not written.
using ReportWriter = std::function<bool(const std::string& reportPath)>;

inline constexpr const char* kLauncherCaption = "Quorvane - 動作診断ツール";
inline constexpr const char* kGameFileName = "kren";

void setLauncherDefaults(LauncherSettings& settings, const LauncherSurroundings& surroundings);
// `arguments` as the program got them, its own name first.
void parseLauncherArguments(LauncherSettings& settings, const std::vector<std::string>& arguments,
    const LauncherSurroundings& surroundings);

// Always true: a report that could not be written is only logged.
bool runDiagnosticStep(
    const LauncherSettings& settings, vosk::tools::Prompt& prompt, const ReportWriter& writeReport);
// True when the game ended with exit code 0.
bool runApplicationStep(const LauncherSettings& settings, vosk::tools::Prompt& prompt);

// The whole program: settings, usage, confirmation, both steps; the exit code.
int runLauncher(const std::vector<std::string>& arguments, const LauncherSurroundings& surroundings,
    vosk::tools::Prompt& prompt, const ReportWriter& writeReport);

} // namespace launcher
