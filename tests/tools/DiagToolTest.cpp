/*
 * Checks the diagnosis tool from option parsing to the written report. Most tests call runDiagTool
 * in this process through DiagRun, which supplies scripted answers and fixed facts and then
 * exposes the boxes shown, the folders opened and the number of gatherings. The flow under test is
 * question, gathering, report file, closing message, and each early end must leave the later steps
 * undone. The last test starts the built program without a display and reads its merged output
 * instead.
 */
#include "DiagTool.h"

#include "tools/common/ChildProcess.h"
#include "tools/common/ScriptedPrompt.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace vosk::tools::diag {
namespace {

namespace fs = std::filesystem;

// One run of the tool with its surroundings replaced. The services point back at this object's
// prompt and counter, so a copy would still report into the original; keep the object in place
// while it runs.
class DiagRun {
public:
    explicit DiagRun(std::deque<PromptAnswer> answers)
        : prompt(std::move(answers))
    {
        ReportFacts facts;
        facts.saveDataFile = "/settings";
        facts.openGlOutput = "GL_VENDOR: test\n";
        m_services.prompt = &prompt;
        // The facts are captured by value because the local variable is gone by the time the tool
        // asks for them. The counter lets a test show that gathering did not begin.
        m_services.gatherFacts = [this, facts] {
            ++gathered;
            return facts;
        };
    }
    int run(std::vector<std::string> arguments)
    {
        // The tool expects the program name first, as in argv, so tests pass just the options.
        arguments.insert(arguments.begin(), "QuorvaneDiag");
        return runDiagTool(arguments, m_services);
    }

    ScriptedPrompt prompt;
    int gathered = 0;

private:
    DiagServices m_services;
};

TEST(DiagToolTest, OptionsTakeTheirValuesOnlyWhenOneFollows)
{
    ::setenv("QV_DIAG_PLACE", "/expanded", 1);
    struct Case {
        std::vector<std::string> arguments;
        std::string reportPath; // "default": unchanged
        std::string workingFolder;
        bool usage;
    };
    // An option takes the next argument whatever it looks like: in "-w -h" the folder becomes "-h"
    // and no usage is asked for. A trailing "-r" changes nothing, a repeated option keeps its last
    // value ("/b"), names between percent signs come from the environment, and "-R" is not "-r".
    const Case cases[] = {
        { {}, "default", "default", false },
        { { "-w", "-h" }, "default", "-h", false },
        { { "-h" }, "default", "default", true },
        { { "-r", "%QV_DIAG_PLACE%/r.txt" }, "/expanded/r.txt", "default", false },
        { { "-r" }, "default", "default", false },
        { { "file.txt", "-x", "--", "-p", "dump" }, "default", "default", false },
        { { "-r", "/a", "-r", "/b", "-w", "/w" }, "/b", "/w", false },
        { { "-R", "/a" }, "default", "default", false },
    };
    for (const Case& c : cases) {
        DiagSettings settings = setDiagDefaults();
        // Copied before parsing, so the "default" rows compare against whatever the defaults are
        // on this machine.
        const DiagSettings defaults = settings;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "QuorvaneDiag");
        parseDiagArguments(settings, arguments);
        EXPECT_EQ(settings.reportPath, c.reportPath == "default" ? defaults.reportPath : c.reportPath);
        EXPECT_EQ(
            settings.workingFolder, c.workingFolder == "default" ? defaults.workingFolder : c.workingFolder);
        EXPECT_EQ(settings.usageWanted, c.usage);
    }
    ::unsetenv("QV_DIAG_PLACE");
}

TEST(DiagToolTest, UsageIsShownWithoutAQuestion)
{
    // No answer is queued, since the usage box must be the one box shown and nothing may be
    // gathered.
    DiagRun run({});
    EXPECT_EQ(run.run({ "-h" }), 0);
    ASSERT_EQ(run.prompt.shown.size(), 1u);
    EXPECT_EQ(run.prompt.shown[0].caption, "Quorvane - 環境診断ツール");
    EXPECT_EQ(run.prompt.shown[0].text, "usage: QuorvaneDiag \n  [-r report-file-path]");
    EXPECT_EQ(run.prompt.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(run.gathered, 0);
}

TEST(DiagToolTest, AnyAnswerButYesEndsWithNothingDone)
{
    // Declining is not an error: the exit status is 0, and the single box shows that the run
    // stopped at the question.
    for (PromptAnswer answer : { PromptAnswer::No, PromptAnswer::Cancel }) {
        DiagRun run({ answer });
        qvtest::TempDir dir;
        EXPECT_EQ(run.run({ "-r", dir.str() + "/r.txt" }), 0);
        ASSERT_EQ(run.prompt.shown.size(), 1u);
        EXPECT_EQ(run.prompt.shown[0].text,
            "Quorvane - 環境診断ツール "
            "を実行します。\n\nよろしいですか？\n\n※この処理は数分ほどかかる場合があります。");
        EXPECT_EQ(run.prompt.shown[0].buttons, PromptButtons::YesNo);
        EXPECT_EQ(run.prompt.shown[0].icon, PromptIcon::Question);
        EXPECT_EQ(run.gathered, 0);
        EXPECT_FALSE(fs::exists(dir.path() / "r.txt"));
    }
}

TEST(DiagToolTest, AYesWritesTheReportWhereAskedAndOpensItsFolder)
{
    // Neither "Desktop" nor "sub" exists beforehand, so the tool has to create the folders on the
    // way to the report.
    qvtest::TempDir dir;
    ::setenv("QV_DIAG_DESKTOP", (dir.path() / "Desktop").c_str(), 1);
    DiagRun run({ PromptAnswer::Yes });
    EXPECT_EQ(run.run({ "-r", "%QV_DIAG_DESKTOP%/sub/r.txt", "stray.exe" }), 0);
    ::unsetenv("QV_DIAG_DESKTOP");
    const fs::path report = dir.path() / "Desktop" / "sub" / "r.txt";
    const std::optional<std::string> bytes = dir.read("Desktop/sub/r.txt");
    ASSERT_TRUE(bytes.has_value());
    // The facts carry a bare "\n", while the report uses "\r\n" throughout this section.
    EXPECT_NE(bytes->find("[OpenGL]\r\nGL_VENDOR: test\r\n"), std::string::npos);
    // The closing "\r\n(eof)" is 7 characters, two for the line end and five for the mark, with
    // nothing after it.
    EXPECT_EQ(bytes->substr(bytes->size() - 7), "\r\n(eof)");
    ASSERT_EQ(run.prompt.shown.size(), 2u);
    EXPECT_EQ(run.prompt.shown[1].text,
        "診断ファイル「r.txt」を作成しました。\n\n  " + report.string()
            + "\n\n続いて［OK］を押すと上記のフォルダを表示します。\n作成された以下のファイルをご返送ください"
              "。\n\n  r.txt");
    EXPECT_EQ(run.prompt.shown[1].icon, PromptIcon::Information);
    // The folder is opened, not the report, and its path ends with a slash.
    EXPECT_EQ(
        run.prompt.opened, (std::vector<std::string> { (dir.path() / "Desktop" / "sub").string() + "/" }));
}

TEST(DiagToolTest, AReportThatCannotBeWrittenIsToldAndEndsWithOne)
{
    qvtest::TempDir dir;
    // A plain file stands where the report's folder should be. This fails for root too, which a
    // folder without write permission would not.
    const fs::path blocker = dir.write("blocker", "x");
    DiagRun run({ PromptAnswer::Yes });
    const std::string path = (blocker / "r.txt").string();
    EXPECT_EQ(run.run({ "-r", path }), 1);
    ASSERT_EQ(run.prompt.shown.size(), 2u);
    EXPECT_EQ(run.prompt.shown[1].text, "診断ファイル「r.txt」を作成できませんでした。\n\n  " + path);
    EXPECT_EQ(run.prompt.shown[1].icon, PromptIcon::Error);
    // After a failed write there is no folder worth showing, so none is opened.
    EXPECT_TRUE(run.prompt.opened.empty());
}

// The program itself, with no display to show its boxes: they go to the
// error output, and a question nobody can answer is a no.
TEST(DiagToolTest, TheProgramWithoutADisplayAsksOnItsErrorOutputAndTakesNoForAnAnswer)
{
    qvtest::TempDir dir;
    const std::string report = (dir.path() / "r.txt").string();
    // env removes both display variables for the child alone, so the test process keeps its own
    // display.
    const std::vector<std::string> headless
        = { "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", QV_DIAG_TOOL };

    std::vector<std::string> usage = headless;
    usage.push_back("-h");
    const ChildResult shown = runChild(usage, { std::chrono::seconds(60) });
    EXPECT_TRUE(shown.exited);
    EXPECT_EQ(shown.exitCode, 0);
    // runChild puts output and error output in one text, so the box is found here although it went
    // to the error output.
    EXPECT_NE(shown.output.find("usage: QuorvaneDiag \n  [-r report-file-path]"), std::string::npos)
        << shown.output;
    EXPECT_EQ(shown.output.find("よろしいですか"), std::string::npos);

    std::vector<std::string> asked = headless;
    asked.insert(asked.end(), { "-r", report });
    const ChildResult answered = runChild(asked, { std::chrono::seconds(60) });
    EXPECT_TRUE(answered.exited);
    EXPECT_EQ(answered.exitCode, 0);
    EXPECT_NE(answered.output.find("Quorvane - 環境診断ツール を実行します。"), std::string::npos)
        << answered.output;
    // The child has no input to answer from. The question is printed, the run ends with 0 as for a
    // spoken no, and no report appears.
    EXPECT_FALSE(fs::exists(report));
}

} // namespace
} // namespace vosk::tools::diag
