// The launcher run through its own entry (`runLauncher`) and its debugger on
// the stand-in game: exit codes, breakpoints and signals the game keeps,
// faults offered for a dump, the core file it writes, the argument vector,
// and the end of the watch when there is nothing left to wait for.

#include "crashdump/CrashDumpDebugger.h"
#include "Launcher.h"
#include "LauncherTestSupport.h"
#include "crashdump/ExceptionCodes.h"
#include "tools/common/Paths.h"
#include "tools/common/ScriptedPrompt.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/procfs.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace {

using vosk::tools::PromptAnswer;
using vosk::tools::ScriptedPrompt;

// Runs the whole launcher inside the test process, with dump, report and working paths under a
// temporary folder of its own. Questions are answered by a ScriptedPrompt and the report writer is
// replaced by a recorder, so a test can check what was asked, shown and opened as well as the exit
// code.
class LauncherRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_TRACING_ALLOWED();
        m_folderBefore = std::filesystem::current_path();
        m_dumpPath = m_temp.str() + "/dumps/Quorvane.dmp";
        m_reportPath = m_temp.str() + "/reports/QuorvaneReport.txt";
        m_working = m_temp.str() + "/work";
        // Only the working folder is made here. The dump folder is left to the launcher, and tests
        // that read a core file without making that folder first depend on it being created.
        std::filesystem::create_directories(m_working);
    }
    // The application step makes the working folder the launcher's own.
    void TearDown() override
    {
        // The path is still empty if SetUp ended before storing it, and changing to an empty path
        // would throw. Going back here also takes the process out of the temporary folder before
        // m_temp is destroyed.
        if (!m_folderBefore.empty()) {
            std::filesystem::current_path(m_folderBefore);
        }
    }

    // The launcher installed beside the stand-in game, as the game's folder holds it.
    int launch(ScriptedPrompt& prompt, const std::vector<std::string>& arguments, bool reportWritten = true)
    {
        // The real expansion function is passed in, so a %NAME% argument is resolved from the
        // test's own environment.
        const launcher::LauncherSurroundings surroundings { launchertest::kGameFolder + "/",
            m_temp.str() + "/data", vosk::tools::expandEnvironment };
        // The fixture's options come first and the test's follow, so a repeated option replaces
        // the earlier one: with "-p" and an empty string added, the dump path set here no longer
        // applies.
        std::vector<std::string> all { "QuorvaneRun", "-w", m_working, "-p", m_dumpPath, "-r", m_reportPath };
        all.insert(all.end(), arguments.begin(), arguments.end());
        return launcher::runLauncher(
            all, surroundings, prompt, [this, reportWritten](const std::string& path) {
                // No report is written. The path is recorded and the chosen result returned, which
                // lets a test play a failed report.
                m_reportsAsked.push_back(path);
                return reportWritten;
            });
    }

    std::string factsPath() const { return m_temp.str() + "/facts.txt"; }

    struct GameEnd {
        std::vector<std::string> game; // the stand-in game's arguments
        int exitCode; // the launcher's
    };
    // Each game run with the launcher's `options` ends the launcher with its
    // code after the confirmation alone: the report written and its folder
    // shown, no dump.
    void expectGameEnds(const std::vector<std::string>& options, const std::vector<GameEnd>& ends)
    {
        for (const GameEnd& end : ends) {
            SCOPED_TRACE(end.game.front() + (end.game.size() > 1 ? " " + end.game[1] : ""));
            ScriptedPrompt prompt({ PromptAnswer::Yes });
            std::vector<std::string> arguments = options;
            // Everything behind this separator belongs to the game, even if it looks like one of
            // the launcher's options.
            arguments.push_back("--");
            arguments.insert(arguments.end(), end.game.begin(), end.game.end());
            EXPECT_EQ(launch(prompt, arguments), end.exitCode);
            EXPECT_EQ(prompt.questions, 1); // the confirmation only
            EXPECT_FALSE(std::filesystem::exists(m_dumpPath));
            EXPECT_EQ(m_reportsAsked, std::vector<std::string> { m_reportPath });
            EXPECT_EQ(prompt.opened, std::vector<std::string> { m_temp.str() + "/reports/" });
            // All runs of the loop share one fixture. Without this the second run would find two
            // recorded paths where one is expected.
            m_reportsAsked.clear();
        }
    }

    qvtest::TempDir m_temp;
    std::filesystem::path m_folderBefore;
    std::string m_dumpPath;
    std::string m_reportPath;
    std::string m_working;
    std::vector<std::string> m_reportsAsked;
};

bool processIsGone(pid_t pid)
{
    // Signal 0 delivers nothing and only looks the process up. A process that has ended but was
    // not reaped is still found, so this is true only after someone has collected its status.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST_F(LauncherRun, TheGamesEndGivesTheExitCode)
{
    // With no extra options the fixture's dump path stays in force, so these games run under the
    // debugger.
    expectGameEnds({},
        {
            { { "exit", "0" }, 0 },
            // Any other code, 3 here, ends the launcher with 1.
            { { "exit", "3" }, 1 },
            // A breakpoint never asks, and the game goes on after it (untraced it would die of SIGTRAP).
            { { "breakpoint" }, 0 },
            // Signals the game handles itself reach its handlers silently.
            { { "signals" }, 0 },
            { { "threads", "24" }, 0 },
        });
}

TEST_F(LauncherRun, NullStoreInAWorkerDumpsEveryThreadAndEndsTheGame)
{
    // An old dump of the same name is replaced.
    std::filesystem::create_directories(m_temp.str() + "/dumps");
    // The old text is no core file, so reading the dump further down would fail if it had been
    // left in place.
    m_temp.write("dumps/Quorvane.dmp", "an old dump");
    // The first answer goes to the confirmation and the second to the offer of a dump.
    ScriptedPrompt prompt({ PromptAnswer::Yes, PromptAnswer::Yes });
    EXPECT_EQ(launch(prompt, { "--", "null-worker", factsPath() }), 1);
    EXPECT_FALSE(prompt.unscripted);
    EXPECT_EQ(prompt.questions, 2);

    const auto facts = launchertest::readFacts(factsPath());
    // The game writes these facts itself. Checking the keys first ends the test with a plain
    // failure, where at() would throw on a missing one.
    ASSERT_TRUE(
        facts.count("pid") && facts.count("worker") && facts.count("pattern") && facts.count("hidden"));
    const auto pid = static_cast<pid_t>(facts.at("pid"));
    EXPECT_TRUE(processIsGone(pid)) << "the game outlived the launcher's watch";

    // The questions and messages name the dump file.
    bool asked = false, told = false;
    // All messages are searched and the flags only ever turn true, so the position of the two
    // texts among the others does not matter.
    for (const vosk::tools::PromptMessage& message : prompt.shown) {
        asked = asked || message.text.find("「Quorvane.dmp」を生成します。") != std::string::npos;
        told = told
            || message.text.find("診断ファイルの「Quorvane.dmp」を作成しました。\n\n  " + m_dumpPath)
                != std::string::npos;
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(told);
    // The order is part of the check: the report's folder is shown before the game starts, the
    // dump's folder after the fault.
    EXPECT_EQ(
        prompt.opened, (std::vector<std::string> { m_temp.str() + "/reports/", m_temp.str() + "/dumps/" }));

    struct stat info { };
    ASSERT_EQ(stat(m_dumpPath.c_str(), &info), 0);
    // The mask strips the file type, leaving the permission bits. 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the dump holds the game's memory";

    const launchertest::CoreFile core = launchertest::readCoreFile(m_dumpPath);
    ASSERT_TRUE(core.valid) << core.error;
    EXPECT_EQ(core.header.e_machine, EM_X86_64);

    // One status per thread: main, the idle thread and the worker, the faulting one first.
    const auto statuses = core.notesOfType(NT_PRSTATUS);
    ASSERT_EQ(statuses.size(), 3u);
    std::set<pid_t> threads;
    for (const launchertest::CoreNote* note : statuses) {
        ASSERT_EQ(note->desc.size(), sizeof(elf_prstatus));
        elf_prstatus status {};
        // The note is a string of bytes with no promise of alignment, so it is copied into a
        // structure after its size was checked.
        std::memcpy(&status, note->desc.data(), sizeof status);
        threads.insert(status.pr_pid);
        // Each thread's status carries the signal of the fault, not only that of the worker.
        EXPECT_EQ(status.pr_cursig, SIGSEGV);
    }
    elf_prstatus faulting {};
    std::memcpy(&faulting, statuses.front()->desc.data(), sizeof faulting);
    EXPECT_EQ(faulting.pr_pid, static_cast<pid_t>(facts.at("worker")));
    // Three notes and three different ids together show that no thread was written twice.
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_TRUE(threads.count(pid));
    // The registers are the thread's own: the worker stopped inside the game's code, on its own stack.
    user_regs_struct registers {};
    std::memcpy(&registers, &faulting.pr_reg, sizeof registers);
    EXPECT_NE(registers.rip, 0u);
    EXPECT_NE(registers.rsp, 0u);
    // The address must lie in a segment of the dump, or a reader could not tell where the thread
    // stood.
    EXPECT_NE(core.loadAt(registers.rip), nullptr);

    const auto siginfos = core.notesOfType(NT_SIGINFO);
    ASSERT_EQ(siginfos.size(), 1u);
    siginfo_t signal {};
    ASSERT_EQ(siginfos.front()->desc.size(), sizeof signal);
    std::memcpy(&signal, siginfos.front()->desc.data(), sizeof signal);
    EXPECT_EQ(signal.si_signo, SIGSEGV);
    // SEGV_MAPERR means that nothing is mapped at the address, in contrast to a mapping that
    // forbids the access.
    EXPECT_EQ(signal.si_code, SEGV_MAPERR);
    // The fourth field of a record at address 0.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(signal.si_addr), 0x18u);

    const auto processes = core.notesOfType(NT_PRPSINFO);
    ASSERT_EQ(processes.size(), 1u);
    elf_prpsinfo process {};
    ASSERT_EQ(processes.front()->desc.size(), sizeof process);
    std::memcpy(&process, processes.front()->desc.data(), sizeof process);
    EXPECT_EQ(process.pr_pid, pid);
    EXPECT_STREQ(process.pr_fname, "kren");
    // The field holds the command line in an array of fixed size, so the mode is searched for and
    // the whole text is not compared.
    EXPECT_NE(std::string(process.pr_psargs).find("null-worker"), std::string::npos);

    const auto auxv = core.notesOfType(NT_AUXV);
    ASSERT_EQ(auxv.size(), 1u);
    // One entry is a type and a value of eight bytes each, so even the shortest vector takes 16
    // bytes.
    EXPECT_GE(auxv.front()->desc.size(), 2 * sizeof(std::uint64_t));
    const auto files = core.notesOfType(NT_FILE);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files.front()->desc.find(launchertest::kGameFolder + "/kren"), std::string::npos);

    // Memory is the game's: the pattern it wrote is there, the area it marked
    // "do not dump" is not.
    const launchertest::CoreLoad* pattern = core.loadAt(facts.at("pattern"));
    ASSERT_NE(pattern, nullptr);
    // The segment must have bytes in the file up to beyond the pattern. For a segment at 0x1000
    // and a pattern at 0x1100 the distance is 256, so filesz has to be more than 320. The
    // subtraction cannot wrap, because loadAt found the segment by this very address.
    ASSERT_GT(pattern->filesz, facts.at("pattern") - pattern->vaddr + 64);
    // The file position is the segment's offset plus the distance of the address from the
    // segment's start. 21 is the length of the expected text.
    EXPECT_EQ(core.bytes.substr(pattern->offset + (facts.at("pattern") - pattern->vaddr), 21),
        "QUORVANE-CORE-PATTERN");
    const launchertest::CoreLoad* hidden = core.loadAt(facts.at("hidden"));
    ASSERT_NE(hidden, nullptr);
    // The area keeps its segment, so its address range is still on record, but no bytes of it are
    // in the file.
    EXPECT_EQ(hidden->filesz, 0u);

    // A reader that shares no code with the launcher goes over the same notes. It is optional, and
    // a machine without it skips this part.
    if (access("/usr/bin/readelf", X_OK) == 0) {
        int status = 0;
        const std::string notes
            = launchertest::runAndRead({ "/usr/bin/readelf", "-n", m_dumpPath }, "", status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << notes;
        std::size_t count = 0;
        for (std::size_t at = notes.find("NT_PRSTATUS"); at != std::string::npos;
             at = notes.find("NT_PRSTATUS", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 3u) << notes;
        for (const char* kind : { "NT_PRPSINFO", "NT_SIGINFO", "NT_AUXV", "NT_FILE", "NT_FPREGSET" }) {
            EXPECT_NE(notes.find(kind), std::string::npos) << kind << "\n" << notes;
        }
        // readelf prints its complaints about damaged notes among its output, so a good exit
        // status alone would not reveal them.
        EXPECT_EQ(notes.find("Warning"), std::string::npos) << notes;
    }
    if (access("/usr/bin/gdb", X_OK) == 0) {
        int status = 0;
        // The options keep the session the same on each machine: -nx ignores personal start-up
        // files, -batch ends gdb after the commands, and -iex turns debuginfod off before the
        // program is loaded.
        const std::string session = launchertest::runAndRead(
            { "/usr/bin/gdb", "-nx", "-batch", "-iex", "set debuginfod enabled off", "-ex", "info threads",
                "-ex", "bt", "-ex", "p $_siginfo._sifields._sigfault.si_addr",
                launchertest::kGameFolder + "/kren", m_dumpPath },
            "", status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session;
        for (const char* thread : { "worker", "pid" }) {
            // The closing bracket is part of the search, so id 123 is not taken for 1234.
            EXPECT_NE(session.find("LWP " + std::to_string(facts.at(thread)) + ")"), std::string::npos)
                << thread << "\n"
                << session;
        }
        // The current thread is the one that faulted.
        const std::size_t current = session.find("\n* 1 ");
        // gdb marks the current thread with a star. The search begins at a line feed so that it
        // matches only at the start of a line, and the cut below skips that character.
        ASSERT_NE(current, std::string::npos) << session;
        const std::string currentLine
            = session.substr(current + 1, session.find('\n', current + 1) - current - 1);
        EXPECT_NE(currentLine.find("(LWP " + std::to_string(facts.at("worker")) + ")"), std::string::npos)
            << session;
        EXPECT_NE(session.find("runNullWorker"), std::string::npos) << session;
        EXPECT_NE(session.find("(void *) 0x18"), std::string::npos) << session;
    }
}

TEST_F(LauncherRun, AFaultAmongBusyAndStartingThreadsStopsThemAll)
{
    ScriptedPrompt prompt({ PromptAnswer::Yes, PromptAnswer::Yes });
    EXPECT_EQ(launch(prompt, { "--", "busy-fault", factsPath() }), 1);
    const auto facts = launchertest::readFacts(factsPath());
    ASSERT_TRUE(facts.count("pid") && facts.count("worker"));
    EXPECT_TRUE(processIsGone(static_cast<pid_t>(facts.at("pid"))));

    const launchertest::CoreFile core = launchertest::readCoreFile(m_dumpPath);
    ASSERT_TRUE(core.valid) << core.error;
    const auto statuses = core.notesOfType(NT_PRSTATUS);
    // Main, four spinners, the spawner and the worker at least; maybe a short thread.
    EXPECT_GE(statuses.size(), 7u);
    std::set<pid_t> threads;
    for (const launchertest::CoreNote* note : statuses) {
        elf_prstatus status {};
        ASSERT_EQ(note->desc.size(), sizeof status);
        std::memcpy(&status, note->desc.data(), sizeof status);
        threads.insert(status.pr_pid);
        // Each thread's registers were read while it stood still in the game.
        user_regs_struct registers {};
        std::memcpy(&registers, &status.pr_reg, sizeof registers);
        EXPECT_NE(core.loadAt(registers.rip), nullptr) << "thread " << status.pr_pid;
        EXPECT_NE(core.loadAt(registers.rsp), nullptr) << "thread " << status.pr_pid;
    }
    EXPECT_EQ(threads.size(), statuses.size()) << "a thread was written twice";
    elf_prstatus faulting {};
    std::memcpy(&faulting, statuses.front()->desc.data(), sizeof faulting);
    EXPECT_EQ(faulting.pr_pid, static_cast<pid_t>(facts.at("worker")));
}

TEST_F(LauncherRun, AnsweringNoWritesNoDump)
{
    ScriptedPrompt prompt({ PromptAnswer::Yes, PromptAnswer::No });
    // Declining the dump leaves the fault to the game, which has no handler for it here and dies,
    // hence 1 and not 0.
    EXPECT_EQ(launch(prompt, { "--", "null-worker", factsPath() }), 1);
    EXPECT_EQ(prompt.questions, 2);
    EXPECT_FALSE(std::filesystem::exists(m_dumpPath));
    EXPECT_EQ(prompt.opened, std::vector<std::string> { m_temp.str() + "/reports/" });
    const auto facts = launchertest::readFacts(factsPath());
    ASSERT_TRUE(facts.count("pid"));
    EXPECT_TRUE(processIsGone(static_cast<pid_t>(facts.at("pid"))));
}

TEST_F(LauncherRun, AGameThatHandlesItsFaultGoesOnAfterNo)
{
    ScriptedPrompt prompt({ PromptAnswer::Yes, PromptAnswer::No });
    // The answers are the same as in the test before, but this game has a handler. It receives the
    // signal after the No and ends normally.
    EXPECT_EQ(launch(prompt, { "--", "handled-fault" }), 0);
    EXPECT_EQ(prompt.questions, 2);
    EXPECT_FALSE(std::filesystem::exists(m_dumpPath));
}

TEST_F(LauncherRun, ArgumentsArriveUnchangedInTheWorkingFolder)
{
    setenv("QV_RUN_TEST_VALUE", "expanded value", 1);
    const std::string out = m_temp.str() + "/args.bin";
    // These would be damaged if the launcher joined the arguments into one line and split it
    // again: blanks, quotes, an empty one, a tab. The "-p" and the second "--" must not be read as
    // the launcher's own.
    const std::vector<std::string> passed { "a b", "\"quoted\" and 'single'", "", "-p", "1234", "tab\there",
        "%QV_RUN_TEST_VALUE%", "--" };
    // The name in front of the separator must not reach the game; the comparison at the end leaves
    // no room for it.
    std::vector<std::string> arguments { "other-name", "--", "args", out };
    arguments.insert(arguments.end(), passed.begin(), passed.end());
    ScriptedPrompt prompt({ PromptAnswer::Yes });
    EXPECT_EQ(launch(prompt, arguments), 0);
    unsetenv("QV_RUN_TEST_VALUE");

    const std::string written = launchertest::readFile(out);
    std::vector<std::string> received;
    // The strings in the file each end with a zero byte. An empty argument is a zero byte alone:
    // in "a b", zero, zero, the second search starts at 4, finds 4 and adds an empty string.
    for (std::size_t at = 0; at < written.size();) {
        const std::size_t end = written.find('\0', at);
        ASSERT_NE(end, std::string::npos);
        received.push_back(written.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_FALSE(received.empty());
    // The first string is the folder the game ran in. The temporary path may contain links, so it
    // is resolved before the comparison.
    EXPECT_EQ(std::filesystem::path(received.front()), std::filesystem::canonical(m_working));
    std::vector<std::string> expected = passed;
    // Index 6 is the %QV_RUN_TEST_VALUE% entry, counted from 0, and the only one that is expected
    // to change.
    expected[6] = "expanded value";
    EXPECT_EQ(std::vector<std::string>(received.begin() + 1, received.end()), expected);
}

TEST_F(LauncherRun, AGameThatCannotStartEndsWithOne)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        { "working folder missing", { "-w", "/nonexistent/qv-run-test" } },
        { "application folder missing", { "-d", "/nonexistent/qv-run-test" } },
        { "application folder without the game", { "-d", "/" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompt prompt({ PromptAnswer::Yes });
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), { "--", "exit", "0" });
        EXPECT_EQ(launch(prompt, arguments), 1);
        // The one question is the confirmation, which comes before the attempt to start the game.
        EXPECT_EQ(prompt.questions, 1);
        // Nothing is left behind to reap.
        int status = 0;
        // With WNOHANG a child still running would give 0 and an ended one its id. Only -1 with
        // ECHILD says that this process has no child at all.
        EXPECT_EQ(waitpid(-1, &status, __WALL | WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST_F(LauncherRun, WithoutADumpPathTheGameRunsUntraced)
{
    // The empty path replaces the one from the fixture and switches the debugger off. The faults
    // below then reach the game directly, and death by a signal counts as 1.
    expectGameEnds({ "-p", "" },
        {
            { { "exit", "0" }, 0 },
            { { "exit", "3" }, 1 },
            // No debugger: no question, and a trap ends the game as it would on its own.
            { { "breakpoint" }, 1 },
            { { "null-worker", factsPath() }, 1 },
        });
}

TEST_F(LauncherRun, AReportNotWrittenStillLetsTheGameRun)
{
    ScriptedPrompt prompt({ PromptAnswer::Yes });
    // The last argument makes the recorder report a failure, and the game must still be started
    // and its code passed on.
    EXPECT_EQ(launch(prompt, { "--", "exit", "0" }, false), 0);
    EXPECT_EQ(m_reportsAsked.size(), 1u);
}

TEST_F(LauncherRun, UsageAndNoAtTheConfirmationEndWithZeroWithoutTheGame)
{
    // In this mode the game writes its arguments to the file, so a missing file shows that it was
    // not started.
    const std::string out = m_temp.str() + "/args.bin";
    ScriptedPrompt usage;
    EXPECT_EQ(launch(usage, { "-h", "--", "args", out }), 0);
    EXPECT_EQ(usage.questions, 0);
    ASSERT_EQ(usage.shown.size(), 1u);
    // With position 0 rfind can match only at the very start, which makes this a test for a
    // beginning.
    EXPECT_EQ(usage.shown.front().text.rfind("usage: QuorvaneRun", 0), 0u);

    ScriptedPrompt declined({ PromptAnswer::No });
    EXPECT_EQ(launch(declined, { "--", "args", out }), 0);
    EXPECT_EQ(declined.questions, 1);
    EXPECT_TRUE(m_reportsAsked.empty());
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The debugger on its own, as the application step drives it.
class Debugger : public LauncherRun {
protected:
    // Gives the debugger directly what the launcher would otherwise take from its options: working
    // folder, program folder, program name, the game's arguments and the dump path.
    launcher::CrashDumpDebugger::Settings settingsFor(
        std::vector<std::string> game, std::string dumpPath) const
    {
        return { m_working, launchertest::kGameFolder, "kren", std::move(game), std::move(dumpPath) };
    }
};

TEST_F(Debugger, PassesTheExitCodeOn)
{
    ScriptedPrompt prompt;
    launcher::CrashDumpDebugger debugger(prompt, settingsFor({ "exit", "3" }, m_dumpPath));
    ASSERT_TRUE(debugger.startDebuggee());
    EXPECT_TRUE(debugger.debuggingOn());
    EXPECT_EQ(debugger.programPath(), launchertest::kGameFolder + "/kren");
    // One call deals with one step of the watch, and the caller repeats it as long as the answer
    // is GoOn.
    while (debugger.handleDebugEvent(0) == launcher::DebugStep::GoOn) { }
    EXPECT_TRUE(debugger.hasEnded());
    // The debugger keeps the game's real code. Turning 3 into 1 is left to the launcher around it.
    EXPECT_EQ(debugger.exitCode(), 3);
    EXPECT_EQ(prompt.questions, 0);
}

TEST_F(Debugger, FaultsAreNamedByTheirExceptionCodes)
{
    namespace code = launcher::exception_code;
    struct Case {
        std::string mode;
        std::uint32_t code;
        int signal;
    };
    // The first two faults arrive as the same signal but need different codes, so the signal alone
    // cannot decide the name.
    const Case cases[] = {
        { "null-worker", code::kAccessViolation, SIGSEGV },
        { "overflow", code::kStackOverflow, SIGSEGV },
        { "divide", code::kIntDivideByZero, SIGFPE },
        { "illegal", code::kIllegalInstruction, SIGILL },
        { "abort", code::kNoncontinuableException, SIGABRT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScriptedPrompt prompt;
        launcher::CrashDumpDebugger debugger(prompt, settingsFor({ c.mode, factsPath() }, m_dumpPath));
        std::vector<std::uint32_t> codes;
        std::vector<std::string> names;
        // This handler takes the place of the default question, so the ScriptedPrompt needs no
        // answers. It records what it is given and declines the dump.
        debugger.setPromptHandler([&](std::uint32_t code, const std::string& name, const std::string&) {
            codes.push_back(code);
            names.push_back(name);
            return PromptAnswer::No;
        });
        ASSERT_TRUE(debugger.startDebuggee());
        while (debugger.handleDebugEvent(0) == launcher::DebugStep::GoOn) { }
        // Comparing with a list of one also checks that the fault was offered exactly once.
        EXPECT_EQ(codes, std::vector<std::uint32_t> { c.code });
        EXPECT_EQ(names, std::vector<std::string> { launcher::exceptionName(c.code) });
        // Not handled: the game dies of its fault as it would without a debugger.
        EXPECT_EQ(debugger.endingSignal(), c.signal);
        // A game killed by a signal has no exit code, and the empty value keeps this apart from an
        // exit with 0.
        EXPECT_FALSE(debugger.exitCode().has_value());
        EXPECT_FALSE(debugger.dumpWritten());
    }
}

TEST_F(Debugger, DefaultHandlersAskAndCanGoOnAfterADump)
{
    // Yes lets the dump be written, No answers whether the application should end.
    ScriptedPrompt prompt({ PromptAnswer::Yes, PromptAnswer::No });
    launcher::CrashDumpDebugger debugger(prompt, settingsFor({ "handled-fault" }, m_dumpPath));
    ASSERT_TRUE(debugger.startDebuggee());
    launcher::DebugStep step;
    // The step is kept because its last value tells the two ways out of the loop apart: Ended
    // here, StopAfterDump if the second answer had been Yes.
    while ((step = debugger.handleDebugEvent(0)) == launcher::DebugStep::GoOn) { }
    // No to "end the application?" goes on debugging; the game's handler then lets it end normally.
    EXPECT_EQ(step, launcher::DebugStep::Ended);
    EXPECT_EQ(debugger.exitCode(), 0);
    EXPECT_TRUE(debugger.dumpWritten());
    // An assertion, since the lines below index both entries.
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].caption, "");
    EXPECT_EQ(prompt.shown[0].text,
        "例外をキャッチしました。\n\n例外コード:EXCEPTION_ACCESS_VIOLATION (0xc0000005)\n\n"
        "クラッシュダンプファイルを生成しますか？\n\n"
            + m_dumpPath);
    EXPECT_EQ(prompt.shown[1].text,
        "クラッシュダンプファイルを生成しました。\n\n" + m_dumpPath + "\n\nアプリケーションを終了しますか？");
    const launchertest::CoreFile core = launchertest::readCoreFile(m_dumpPath);
    ASSERT_TRUE(core.valid) << core.error;
    EXPECT_EQ(core.notesOfType(NT_PRSTATUS).size(), 1u);
}

// A main thread that left before its threads stays a zombie that takes an
// interrupt and never stops; the dump must not wait for it.
TEST_F(Debugger, AFaultAfterTheMainThreadLeftIsDumpedWithoutIt)
{
    ScriptedPrompt prompt({ PromptAnswer::Yes, PromptAnswer::Yes });
    launcher::CrashDumpDebugger debugger(prompt, settingsFor({ "leader-exits", factsPath() }, m_dumpPath));
    ASSERT_TRUE(debugger.startDebuggee());
    launcher::DebugStep step;
    while ((step = debugger.handleDebugEvent(0)) == launcher::DebugStep::GoOn) { }
    EXPECT_EQ(step, launcher::DebugStep::StopAfterDump);
    EXPECT_TRUE(debugger.dumpWritten());
    // The main thread that has left must not be counted as one that refused to stop.
    EXPECT_EQ(debugger.unstoppedThreadCount(), 0u);
    // StopAfterDump leaves the game in the debugger's hands, so it has to be ended before the
    // check that it is gone.
    debugger.endDebuggee();
    const auto facts = launchertest::readFacts(factsPath());
    ASSERT_TRUE(facts.count("pid") && facts.count("worker"));
    EXPECT_TRUE(processIsGone(static_cast<pid_t>(facts.at("pid"))));
    const launchertest::CoreFile core = launchertest::readCoreFile(m_dumpPath);
    ASSERT_TRUE(core.valid) << core.error;
    const auto statuses = core.notesOfType(NT_PRSTATUS);
    // Only the worker is left to describe; the main thread has no status in the dump.
    ASSERT_EQ(statuses.size(), 1u);
    elf_prstatus faulting {};
    std::memcpy(&faulting, statuses.front()->desc.data(), sizeof faulting);
    EXPECT_EQ(faulting.pr_pid, static_cast<pid_t>(facts.at("worker")));
}

// Regression: a wait that fails (here the game was reaped behind the
// debugger's back) used to be reported as "go on", and the watch waited again
// for ever.
TEST_F(Debugger, AFailedWaitEndsTheWatch)
{
    ScriptedPrompt prompt;
    launcher::CrashDumpDebugger debugger(prompt, settingsFor({ "exit", "0" }, m_dumpPath));
    ASSERT_TRUE(debugger.startDebuggee());
    int status = 0;
    pid_t got;
    // The test process is the game's parent and tracer, so it can take the events itself. Each
    // stop is continued without a signal until the wait returns the exit, after which the debugger
    // has no child to wait for.
    while ((got = waitpid(debugger.processId(), &status, __WALL)) == debugger.processId()
        && WIFSTOPPED(status)) {
        ptrace(PTRACE_CONT, got, nullptr, nullptr);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(debugger.handleDebugEvent(0), launcher::DebugStep::Ended);
    EXPECT_TRUE(debugger.hasEnded());
    EXPECT_EQ(debugger.lastError(), ECHILD);
    // The exit status went to the loop above, so the debugger must report that it knows no code
    // and not assume 0.
    EXPECT_FALSE(debugger.exitCode().has_value());
}

TEST_F(Debugger, ATimedWaitComesBackWhileTheGameRunsAndEndingItLeavesNothing)
{
    ScriptedPrompt prompt;
    launcher::CrashDumpDebugger debugger(prompt, settingsFor({ "pause" }, m_dumpPath));
    ASSERT_TRUE(debugger.startDebuggee());
    // The id is read while the game is alive, because the last check needs it after the debugger
    // has let go of the game.
    const pid_t pid = debugger.processId();
    // The paused game sends no event: the wait comes back at its time-out.
    EXPECT_EQ(debugger.handleDebugEvent(20), launcher::DebugStep::GoOn);
    // GoOn is the answer both to a time-out and to a handled event, so hasEnded is what shows that
    // the game is still running.
    EXPECT_FALSE(debugger.hasEnded());
    debugger.endDebuggee();
    EXPECT_TRUE(debugger.hasEnded());
    // The paused game does not end by itself; endDebuggee kills it, and the signal is recorded
    // like that of any other death.
    EXPECT_EQ(debugger.endingSignal(), SIGKILL);
    EXPECT_TRUE(processIsGone(pid));
}

} // namespace
