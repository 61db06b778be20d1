/*
 * Asks the user for consent, gathers the facts, writes them to a report and opens its folder. The
 * defaults are set first and the arguments then overwrite them, so those two calls must keep their
 * order. Dialogs and fact gathering come in through DiagServices, whose prompt must be non-null
 * and whose gatherFacts must be set before the run.
 */
#include "DiagTool.h"

#include "tools/common/Paths.h"

namespace vosk::tools::diag {

DiagSettings setDiagDefaults()
{
    DiagSettings settings;
    settings.reportPath = defaultReportPath();
    settings.workingFolder = getModuleDirectory();
    return settings;
}

void parseDiagArguments(DiagSettings& settings, const std::vector<std::string>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // For the program name, -r and x the size is 3: at i = 1, 2 < 3 holds, ++i takes x and the
        // loop ends. A final -r has no value, matches no branch and leaves the default.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "-w" && hasValue) {
            settings.workingFolder = expandEnvironment(arguments[++i]);
        } else if (argument == "-r" && hasValue) {
            settings.reportPath = expandEnvironment(arguments[++i]);
        } else if (argument == "-h") {
            settings.usageWanted = true;
        }
    }
}

int runDiagTool(const std::vector<std::string>& arguments, const DiagServices& services)
{
    DiagSettings settings = setDiagDefaults();
    parseDiagArguments(settings, arguments);
    Prompt& prompt = *services.prompt;
    if (settings.usageWanted) {
        prompt.show({ kTitle, "usage: QuorvaneDiag \n  [-r report-file-path]", PromptButtons::Ok,
            PromptIcon::Information });
        return 0;
    }
    const std::string question = std::string(kTitle)
        + " を実行します。\n\nよろしいですか？\n\n※この処理は数分ほどかかる場合があります。";
    if (prompt.show({ kTitle, question, PromptButtons::YesNo, PromptIcon::Question }) != PromptAnswer::Yes)
        return 0;

    // Runs only after a yes, so a refusal costs no gathering and writes nothing.
    const ReportFacts facts = services.gatherFacts();
    const std::string& path = settings.reportPath;
    const std::string name = fileNamePart(path);
    if (!writeReport(facts, path)) {
        prompt.show({ kTitle, "診断ファイル「" + name + "」を作成できませんでした。\n\n  " + path,
            PromptButtons::Ok, PromptIcon::Error });
        return 1;
    }
    prompt.show({ kTitle,
        "診断ファイル「" + name + "」を作成しました。\n\n  " + path
            + "\n\n続いて［OK］を押すと上記のフォルダを表示します。\n作成された以下のファイルをご返送ください"
              "。\n\n  "
            + name,
        PromptButtons::Ok, PromptIcon::Information });
    const std::string folder = directoryPart(path);
    // A path without a folder part means the current folder, opened as ".".
    prompt.openFolder(folder.empty() ? std::string(".") : folder);
    return 0;
}

} // namespace vosk::tools::diag
