// The QuorvaneRun program itself, without a display: its questions come on
// standard input and its messages go to standard error.

#include "LauncherTestSupport.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class QuorvaneRunProgram : public ::testing::Test {
protected:
    std::string run(const std::string& answers, const std::vector<std::string>& arguments, int& status)
    {
        // The fixed options come before the test's own arguments, so a "--" given by a test hands
        // only the words after it to the game.
        std::vector<std::string> command { QV_RUN_PROGRAM, "-d", launchertest::kGameFolder, "-w",
            m_temp.str(), "-p", dumpPath(), "-r", m_temp.str() + "/QuorvaneReport.txt" };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return launchertest::runAndRead(command, answers, status);
    }
    std::string dumpPath() const { return m_temp.str() + "/dump/Quorvane.dmp"; }

    qvtest::TempDir m_temp;
};

int exitCodeOf(int status)
{
    // A program ended by a signal gives -1, which matches none of the exit codes expected below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(QuorvaneRunProgram, UsageEndsWithZeroWithoutAsking)
{
    int status = 0;
    const std::string output = run("", { "-h" }, status);
    EXPECT_EQ(exitCodeOf(status), 0) << output;
    EXPECT_NE(output.find("usage: QuorvaneRun \n  [-p dump-file-path]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[y/N]"), std::string::npos) << output;
}

TEST_F(QuorvaneRunProgram, NoAtTheConfirmationEndsWithZero)
{
    int status = 0;
    const std::string out = m_temp.str() + "/args.bin";
    const std::string output = run("n\n", { "--", "args", out }, status);
    EXPECT_EQ(exitCodeOf(status), 0) << output;
    EXPECT_NE(output.find("Quorvane - 動作診断ツール を実行します。"), std::string::npos) << output;
    // The game's "args" mode would create this file, so its absence shows that the game was not
    // started.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(QuorvaneRunProgram, TheGamesExitCodeBecomesZeroOrOne)
{
    SKIP_UNLESS_TRACING_ALLOWED();
    struct Case {
        const char* code;
        int exitCode;
    };
    // The game's 3 must come back as 1: the launcher reports failure, not the game's own number.
    for (const Case& c : { Case { "0", 0 }, Case { "3", 1 } }) {
        SCOPED_TRACE(c.code);
        int status = 0;
        const std::string output = run("y\n", { "--", "exit", c.code }, status);
        EXPECT_EQ(exitCodeOf(status), c.exitCode) << output;
        // The report comes first, whatever the game then does.
        const std::string report = launchertest::readFile(m_temp.str() + "/QuorvaneReport.txt");
        EXPECT_EQ(report.rfind("\xEF\xBB\xBF", 0), 0u) << output;
        EXPECT_TRUE(report.ends_with("(eof)")) << report;
        // Removed so that the second round cannot pass on the report of the first.
        std::filesystem::remove(m_temp.str() + "/QuorvaneReport.txt");
    }
}

TEST_F(QuorvaneRunProgram, ACrashAnsweredYesLeavesACoreFileAndNoGame)
{
    SKIP_UNLESS_TRACING_ALLOWED();
    const std::string facts = m_temp.str() + "/facts.txt";
    int status = 0;
    // The first "y" confirms the run, as in the test above; the second is there for the question
    // after the crash.
    const std::string output = run("y\ny\n", { "--", "null-worker", facts }, status);
    EXPECT_EQ(exitCodeOf(status), 1) << output;
    EXPECT_NE(output.find("folder: " + m_temp.str() + "/dump/"), std::string::npos) << output;
    const launchertest::CoreFile core = launchertest::readCoreFile(dumpPath());
    ASSERT_TRUE(core.valid) << core.error << "\n" << output;
    // One NT_PRSTATUS note for each thread of the game: the main thread, the idle one and the
    // worker that faults.
    EXPECT_EQ(core.notesOfType(NT_PRSTATUS).size(), 3u);
    const auto known = launchertest::readFacts(facts);
    // Stops the test here if the game wrote no facts, since at() below would throw on a missing
    // key.
    ASSERT_TRUE(known.count("pid"));
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means that it is
    // gone and also reaped, because a zombie would still be found.
    EXPECT_EQ(kill(static_cast<pid_t>(known.at("pid")), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
