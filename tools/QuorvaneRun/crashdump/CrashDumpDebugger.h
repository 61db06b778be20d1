#pragma once

// Starts the game as a traced child and watches it: every thread is followed
// (PTRACE_O_TRACECLONE), and the game dies with its tracer
// (PTRACE_O_EXITKILL). The child is started with fork and exec and an
// argument vector, so an argument passed through stays one argument whatever
// it holds; it runs in the working folder, with the launcher's environment.
//
// Each stop is one debug event for `handleDebugEvent`:
// - a breakpoint or single-step trap is swallowed and the thread goes on;
// - a fault signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS) is named
//   by its exception code and offered to the prompt handler; a Yes stops every
//   thread and writes an ELF core file at the dump path, then the signal is
//   handed to the game as it would be without a debugger, and the done
//   handler decides whether debugging stops;
// - any other signal (SIGPIPE, SIGCHLD, SIGWINCH, SIGUSR1 ...) is handed on
//   silently; thread starts, thread ends and exec are continued.
// A signal reaches the tracer before the game's own handler runs, so every
// fault is a first chance: a game that handles its own faults is asked about
// each of them, and a No lets its handler run.
//
// With an empty dump path the game is started untraced and only waited for.
//
// The wait takes any child of the launcher (the threads of a traced process
// are only reported that way), so the launcher starts no other children while
// it debugs. A failed wait ends the watch: there is nothing left to wait for.
//
// One thread: the thread that starts the game is the one that must wait for
// it. Destroying the object neither detaches from nor ends the game;
// `endDebuggee` ends it.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/common/Prompt.h"

namespace launcher {

enum class DebugStep {
    GoOn = 0, // the game still runs
    Ended = 1, // the game has ended, or there is nothing left to wait for
    StopAfterDump = 2, // a dump was offered and the done handler said stop
};

class CrashDumpDebugger {
public:
    // (exception code, exception name, dump path) -> answer.
    using PromptHandler
        = std::function<vosk::tools::PromptAnswer(std::uint32_t, const std::string&, const std::string&)>;
    // (dump path) -> answer.
    using DoneHandler = std::function<vosk::tools::PromptAnswer(const std::string&)>;

    struct Settings {
        std::string workingFolder;
        std::string applicationFolder;
        std::string applicationFileName;
        std::vector<std::string> arguments;
        std::string dumpPath;
    };

    // The default handlers ask through `prompt` (which must outlive the object).
    CrashDumpDebugger(vosk::tools::Prompt& prompt, Settings settings);
    CrashDumpDebugger(const CrashDumpDebugger&) = delete;
    CrashDumpDebugger& operator=(const CrashDumpDebugger&) = delete;

    void setPromptHandler(PromptHandler handler) { m_promptHandler = std::move(handler); }
    void setDoneHandler(DoneHandler handler) { m_doneHandler = std::move(handler); }

    // Fills the program path and argument vector from the settings.
    void buildCommandLine();
    // Starts the game; false (with lastError) when it could not be started.
    [[nodiscard]] bool startDebuggee();
    // Waits for and handles the next event; `timeoutMs` 0 waits without limit.
    DebugStep handleDebugEvent(int timeoutMs);
    // Without tracing: waits for the game's end.
    void waitForEnd();
    // Kills the game and waits for it to be gone.
    void endDebuggee();

    bool debuggingOn() const { return m_debuggingOn; }
    bool hasStarted() const { return m_pid > 0; }
    bool hasEnded() const { return m_ended; }
    bool dumpWritten() const { return m_dumpWritten; }
    pid_t processId() const { return m_pid; }
    int lastError() const { return m_lastError; }
    const std::string& programPath() const { return m_programPath; }
    const std::vector<std::string>& argumentVector() const { return m_argumentVector; }
    // The game's exit code once it ended by exit; empty while it runs, when it
    // was killed by a signal or when its end could not be read.
    std::optional<int> exitCode() const { return m_exitCode; }
    // The signal that ended the game, 0 when none did.
    int endingSignal() const { return m_endingSignal; }
    // Threads that did not stop in time for the last dump, and are not in it.
    std::size_t unstoppedThreadCount() const { return m_unstoppedThreadCount; }

private:
    struct StoppedThread {
        pid_t tid;
        int pendingSignal; // handed on when the thread is let go
    };

    void recordEnd(int status);
    // False when the thread has ended already.
    bool noteThreadAnnounced(pid_t tid);
    void noteThreadEnded(pid_t tid);
    DebugStep handleStop(pid_t tid, int status);
    DebugStep handleFault(pid_t tid, int signal, std::uint32_t code);
    // Stops every traced thread but `faulting`; returns them with what to hand on.
    std::vector<StoppedThread> stopOtherThreads(pid_t faulting);
    void writeDump(pid_t faulting, const std::vector<StoppedThread>& others);
    void resume(pid_t tid, int signal);

    vosk::tools::Prompt& m_prompt;
    PromptHandler m_promptHandler;
    DoneHandler m_doneHandler;
    std::string m_workingFolder;
    std::string m_applicationFolder;
    std::string m_applicationFileName;
    std::vector<std::string> m_arguments;
    std::string m_programPath;
    std::vector<std::string> m_argumentVector;
    std::string m_dumpPath;
    bool m_debuggingOn = false;
    pid_t m_pid = -1;
    std::set<pid_t> m_threads; // traced threads of the game
    // A thread is announced by its creator's clone event, which may come
    // after the thread has run and ended; these sets pair the two reports.
    std::set<pid_t> m_announced; // live threads whose clone event came
    std::set<pid_t> m_endedUnannounced; // ended threads whose clone event is still to come
    bool m_ended = false;
    std::optional<int> m_exitCode;
    int m_endingSignal = 0;
    bool m_dumpWritten = false;
    std::size_t m_unstoppedThreadCount = 0;
    int m_lastError = 0;
};

} // namespace launcher
