#pragma once

// QuorvaneDiag: writes the diagnostic report without starting the game.
// Options: -r report file, -w working folder (kept, not used), -h usage;
// values are %NAME%-expanded; other arguments are ignored. After a yes to
// its question it gathers the facts, writes the report, tells where it is
// and opens its folder, all through the tools' prompt.
//
// Exit code: 0, also after a no; 1 when the report could not be written
// (the user is told so, and no folder is opened).

#include "tools/common/Prompt.h"
#include "tools/common/Report.h"

#include <functional>
#include <string>
#include <vector>

namespace vosk::tools::diag {

inline constexpr const char* kTitle = "Quorvane - 環境診断ツール";

struct DiagSettings {
    std::string reportPath;
    std::string workingFolder;
    bool usageWanted = false;
};

// The report in the data folder's "temp", the tool's own folder as the
// working folder.
DiagSettings setDiagDefaults();
// `arguments` as main got them, the program's name first.
void parseDiagArguments(DiagSettings& settings, const std::vector<std::string>& arguments);

struct DiagServices {
    Prompt* prompt = nullptr;
    std::function<ReportFacts()> gatherFacts;
};

// The tool from its arguments on: dialogs, report, folder. The exit code.
int runDiagTool(const std::vector<std::string>& arguments, const DiagServices& services);

} // namespace vosk::tools::diag
