/*
 * Turns the command line into settings, asks for confirmation, has the report written, then runs
 * the game under a debugger and judges it by its exit code. Defaults come first, because the
 * parser only overwrites or adds to them. The report step comes before the application step, which
 * may change the process's working folder. One Prompt serves both steps and the debugger's
 * handlers, so it must outlive the whole run.
 */
#include "Launcher.h"

#include "LauncherLog.h"
#include "crashdump/CrashDumpDebugger.h"
#include "tools/common/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace launcher {

using vosk::tools::directoryPart;
using vosk::tools::fileNamePart;
using vosk::tools::joinPath;
using vosk::tools::Prompt;
using vosk::tools::PromptAnswer;
using vosk::tools::PromptButtons;
using vosk::tools::PromptIcon;

namespace {

bool isFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as one; a path that is missing or
    // cannot be examined gives false.
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

PromptAnswer show(Prompt& prompt, const std::string& text, PromptButtons buttons, PromptIcon icon)
{
    return prompt.show({ kLauncherCaption, text, buttons, icon });
}

} // namespace

void setLauncherDefaults(LauncherSettings& settings, const LauncherSurroundings& surroundings)
{
    // Drops earlier arguments and the usage flag as well, so this must run before parsing, not
    // after it.
    settings = {};
    const std::string temp = joinPath(surroundings.dataDirectory, "temp");
    settings.dumpPath = joinPath(temp, "Quorvane.dmp");
    settings.reportPath = joinPath(temp, "QuorvaneReport.txt");
    settings.workingFolder = surroundings.moduleDirectory;
    // With the module folder unknown, the application folder and file name stay empty, and the
    // command line can supply both.
    if (!surroundings.moduleDirectory.empty()) {
        settings.applicationFolder = surroundings.moduleDirectory;
        settings.applicationFileName = kGameFileName;
    }
}

void parseLauncherArguments(LauncherSettings& settings, const std::vector<std::string>& arguments,
    const LauncherSurroundings& surroundings)
{
    // Nothing clears this once it is set: after "--" each word goes through expand to the game's
    // arguments, even -h or a second "--".
    bool passingThrough = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (passingThrough) {
            settings.arguments.push_back(surroundings.expand(argument));
            continue;
        }
        const bool hasValue = i + 1 < arguments.size();
        // Points at the field an option fills, so the four options share one way of taking a
        // value. The next word is taken whatever it is: "-w -h" makes "-h" the working folder and
        // shows no usage.
        std::string* valued = nullptr;
        if (argument == "-w") {
            valued = &settings.workingFolder;
        } else if (argument == "-d") {
            valued = &settings.applicationFolder;
        } else if (argument == "-p") {
            valued = &settings.dumpPath;
        } else if (argument == "-r") {
            valued = &settings.reportPath;
        }
        if (valued != nullptr) {
            // An option word given last, without its value, is passed over.
            if (hasValue) {
                *valued = surroundings.expand(arguments[++i]);
            }
        } else if (argument == "--") {
            passingThrough = true;
        } else if (argument == "-h") {
            settings.usageWanted = true;
        } else if (settings.applicationFileName.empty()) {
            // Fills the name only while it is empty, so a default set from a known module folder
            // stays, and further bare words are ignored.
            settings.applicationFileName = surroundings.expand(argument);
        }
    }
}

bool runDiagnosticStep(const LauncherSettings& settings, Prompt& prompt, const ReportWriter& writeReport)
{
    // The report code gathers the machine facts, runs the GL test tool and ends the file.
    if (!writeReport || !writeReport(settings.reportPath)) {
        // An empty ReportWriter also ends up here, without being called.
        logLine("report not written: " + settings.reportPath);
    }
    show(prompt,
        "診断ファイル「" + fileNamePart(settings.reportPath)
            + "」を作成しました。\nこちらのファイルは削除しないようお願いします。\n\n  " + settings.reportPath
            + "\n\n続いて［OK］を押していただくと、\n上記のフォルダを表示した後、次の手順に進みます。",
        PromptButtons::Ok, PromptIcon::Information);
    prompt.openFolder(directoryPart(settings.reportPath));
    return true;
}

bool runApplicationStep(const LauncherSettings& settings, Prompt& prompt)
{
    show(prompt,
        "続いて「Quorvane」を起動します。\n\nこの際、「Quorvane」が正常に動作しない場合には\n「"
            + fileNamePart(settings.dumpPath)
            + "」というファイルを\n作成する案内が表示されますので、\n案内に従って［OK］を押してください。",
        PromptButtons::Ok, PromptIcon::Information);
    // An empty or missing folder is skipped silently and a failed chdir is only logged; neither
    // stops the step. chdir moves the launcher itself, so relative paths used from here on resolve
    // against the new folder, while the report was written before the move.
    if (!settings.workingFolder.empty() && isFolder(settings.workingFolder)
        && chdir(settings.workingFolder.c_str()) != 0) {
        logLine("chdir failed: " + errorText(errno));
    }
    // Happens when the module folder is unknown and the command line gave no name either.
    if (settings.applicationFileName.empty()) {
        show(prompt,
            "「Quorvane」がインストールされていないため、\n動作テストを行うことができませんでした。\n\n「Quor"
            "vane」"
            "をインストールしたのち、改めて実行して下さい。",
            PromptButtons::Ok, PromptIcon::Error);
        return false;
    }

    // The values go by position, and the first three are all strings, so swapping them would still
    // compile.
    CrashDumpDebugger debugger(prompt,
        { settings.workingFolder, settings.applicationFolder, settings.applicationFileName,
            settings.arguments, settings.dumpPath });
    // Both handlers are set before the start, so they are in place for the first event. They hold
    // the prompt by reference, which works because the debugger is local to this call and the
    // prompt belongs to the caller.
    debugger.setPromptHandler([&prompt](std::uint32_t, const std::string&, const std::string& dumpPath) {
        // The code and its name are not shown.
        return show(prompt,
            "Quorvaneが停止しました。\n\n[はい]ボタンを押すと「" + fileNamePart(dumpPath)
                + "」を生成します。\n\n※続行可能な場面の場合は、[いいえ]を押して下さい。",
            PromptButtons::YesNo, PromptIcon::Error);
    });
    const std::string reportPath = settings.reportPath;
    debugger.setDoneHandler([&prompt, reportPath](const std::string& dumpPath) {
        return show(prompt,
            "診断ファイルの「" + fileNamePart(dumpPath) + "」を作成しました。\n\n  " + dumpPath
                + "\n\n続いて［OK］を押すと上記のフォルダを表示します。\n作成された以下のファイルをご返送"
                  "ください。\n\n  "
                + fileNamePart(reportPath) + "\n  " + fileNamePart(dumpPath),
            PromptButtons::Ok, PromptIcon::Error);
    });
    if (!debugger.startDebuggee()) {
        logLine("the game could not be started: " + debugger.programPath() + ": "
            + errorText(debugger.lastError()));
        return false;
    }

    bool stoppedAfterDump = false;
    while (!debugger.hasEnded()) {
        // While debugging is on, the loop handles events step by step; once it is off, waitForEnd
        // does the waiting and hasEnded is tested again.
        if (!debugger.debuggingOn()) {
            debugger.waitForEnd();
            continue;
        }
        const DebugStep step = debugger.handleDebugEvent(0);
        if (step == DebugStep::StopAfterDump) {
            // Remembers that the loop was left by a dump rather than by the game's end, so that
            // the game is ended below.
            stoppedAfterDump = true;
            break;
        }
    }
    // Tests the dump itself rather than the way the loop ended, so the folder also opens when a
    // dump was written and the game then ended by itself.
    if (debugger.dumpWritten()) {
        prompt.openFolder(directoryPart(settings.dumpPath));
    }
    if (stoppedAfterDump) {
        // The game does not outlive the watch that found it failing.
        debugger.endDebuggee();
    }
    // Read last, after endDebuggee has run in the dump case.
    return debugger.exitCode() == 0;
}

int runLauncher(const std::vector<std::string>& arguments, const LauncherSurroundings& surroundings,
    Prompt& prompt, const ReportWriter& writeReport)
{
    LauncherSettings settings;
    setLauncherDefaults(settings, surroundings);
    parseLauncherArguments(settings, arguments, surroundings);
    // Usage wins over the other options and returns before a report is written or the game
    // started.
    if (settings.usageWanted) {
        show(prompt,
            "usage: QuorvaneRun \n  [-p dump-file-path]\n  [-r report-file-path]\n  [-w working-directory]\n "
            " "
            "[-d application-directory]\n  application-file-name\n  [-- arguments...]",
            PromptButtons::Ok, PromptIcon::Information);
        return 0;
    }
    const PromptAnswer confirmed = show(prompt,
        std::string(kLauncherCaption)
            + " を実行します。\n\nよろしいですか？\n\n※この処理は数分ほどかかる場合"
              "があります。",
        PromptButtons::YesNo, PromptIcon::Question);
    // An answer other than Yes counts as a refusal, which is not an error.
    if (confirmed != PromptAnswer::Yes) {
        return 0;
    }
    // && keeps the order: the report step runs first, and the game starts only if it returns true.
    // A game ending with code 3 makes this false, and the launcher returns 1, not 3.
    const bool succeeded
        = runDiagnosticStep(settings, prompt, writeReport) && runApplicationStep(settings, prompt);
    return succeeded ? 0 : 1;
}

} // namespace launcher
