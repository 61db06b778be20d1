/*
 * Runs small real programs through runChild and runWithPipe and checks what comes back: start,
 * exit code, time-out and the collected output. runChild answers with a ChildResult, while
 * runWithPipe answers true for a clean exit and fills a string with normalised lines. The time-out
 * test follows a grandchild through a file in a TempDir and /proc, so these tests need Linux and
 * the usual shell tools.
 */
#include "tools/common/ChildProcess.h"

#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vosk::tools {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcessTest, ArgumentsReachTheChildAsTheyAreWithoutAShell)
{
    // printf repeats its format for the remaining arguments, so five arguments give five bracketed
    // lines. A shell in between would expand "$(echo no)" and "*", and the empty argument must
    // survive as "[]".
    const ChildResult result = runChild({ "printf", "[%s]\\n", "a b", "$(echo no)", "; echo no", "*", "" });
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "[a b]\n[$(echo no)]\n[; echo no]\n[*]\n[]\n");
}

TEST(ChildProcessTest, OutputAndErrorShareOnePipeInTheOrderWritten)
{
    const ChildResult result = runChild({ "/bin/sh", "-c", "echo out; echo err >&2; echo again; exit 3" });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.output, "out\nerr\nagain\n");
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 3);
    // A failing exit code makes the answer false, yet the output is still replaced. The string
    // stays untouched when the program cannot start.
    std::string output = "untouched";
    EXPECT_FALSE(runWithPipe({ "/bin/sh", "-c", "echo x; exit 3" }, output));
    EXPECT_EQ(output, "x\n");
    EXPECT_TRUE(runWithPipe({ "/bin/sh", "-c", "printf 'a\\r\\nb'" }, output));
    EXPECT_EQ(output, "a\nb\n");
}

TEST(ChildProcessTest, TheChildHasNoInput)
{
    // read fails at once on an empty input, so the shell prints "none".
    const ChildResult result
        = runChild({ "/bin/sh", "-c", "if read line; then echo got; else echo none; fi" });
    EXPECT_EQ(result.output, "none\n");
}

TEST(ChildProcessTest, AProgramThatCannotStartLeavesTheOutputAlone)
{
    qvtest::TempDir dir;
    const ChildResult result = runChild({ (dir.path() / "missing").string() });
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(runChild({}).started);
    std::string output = "untouched";
    EXPECT_FALSE(runWithPipe({ (dir.path() / "missing").string() }, output));
    EXPECT_EQ(output, "untouched");
}

// True once the process has ended (gone, or a zombie waiting for its reaper).
bool processEnded(long pid)
{
    // The line looks like "123 (sleep) Z 1 ...". The name in parentheses may itself hold spaces or
    // a ')', so the last ')' is searched and the state letter stands two characters after it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(ChildProcessTest, AChildPastItsTimeOutIsKilledWithItsGroup)
{
    qvtest::TempDir dir;
    // The id goes to a ".part" file that is then renamed, so once the final name exists its
    // content is complete. exec keeps the process id, which makes the written id that of the
    // sleep.
    const std::string pidFile = (dir.path() / "grandchild").string();
    // The child starts a grandchild, waits until it has written its id, and
    // then sleeps past the time-out.
    const std::string script = "sh -c 'echo $$ > " + pidFile + ".part; mv " + pidFile + ".part " + pidFile
        + "; exec sleep 60' & while [ ! -e " + pidFile + " ]; do :; done; echo started; exec sleep 60";
    const ChildResult result = runChild({ "/bin/sh", "-c", script }, { 3s });
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.output, "started\n");

    std::ifstream in(pidFile);
    long grandchild = 0;
    ASSERT_TRUE(in >> grandchild);
    // The grandchild is not this process's own child, so waitpid cannot watch it. Left alive it
    // would sleep for 60 seconds, well past this 10 second wait.
    EXPECT_TRUE(qvtest::waitFor([&] { return processEnded(grandchild); }, 10s)) << grandchild;

    std::string output;
    EXPECT_FALSE(runWithPipe({ "sleep", "60" }, output, 100ms));
}

TEST(ChildProcessTest, AGrandchildHoldingThePipeDoesNotHoldTheCaller)
{
    // The run ends when the child ends; the time-out would end it otherwise.
    const ChildResult result = runChild({ "/bin/sh", "-c", "sleep 60 & echo done" }, { 30s });
    ASSERT_TRUE(result.started);
    // The background sleep inherits the pipe and keeps it open for 60 seconds. Waiting for the end
    // of the pipe would therefore run into the 30 second time-out.
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.output, "done\n");
}

TEST(ChildProcessTest, OutputPastTheCapIsDropped)
{
    ChildOptions options;
    options.maxOutputBytes = 1000;
    // 200000 bytes exceed what a Linux pipe holds by default, so reading must go on past the cap;
    // otherwise head would block or fail instead of exiting with 0.
    const ChildResult result = runChild({ "head", "-c", "200000", "/dev/zero" }, options);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output.size(), 1000u);
}

TEST(ChildProcessTest, LinesAreNormalised)
{
    // Carriage returns vanish wherever they stand, and a last line without a newline gets one.
    // Empty text stays empty, and blank lines are kept.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "a", "a\n" },
        { "a\n", "a\n" },
        { "a\r\n", "a\n" },
        { "a\r\r\n\r\r\nb\r\n", "a\n\nb\n" },
        { "\r\ra", "a\n" },
        { "a\n\n", "a\n\n" },
        { "\n", "\n" },
    };
    for (const auto& [raw, normal] : cases)
        EXPECT_EQ(normalizeLines(raw), normal) << raw;
}

} // namespace
} // namespace vosk::tools
