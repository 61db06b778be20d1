#include "crashdump/CrashDumpDebugger.h"

#include "LauncherLog.h"
#include "crashdump/CoreFileWriter.h"
#include "crashdump/ExceptionCodes.h"
#include "tools/common/Paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace launcher {

using vosk::tools::Prompt;
using vosk::tools::PromptAnswer;
using vosk::tools::PromptButtons;
using vosk::tools::PromptIcon;
using vosk::tools::withTrailingSeparator;

namespace {

constexpr long kTraceOptions = PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;

// The longest application folder the program path is built from.
constexpr std::size_t kMaxFolderLength = 1024;

bool isStopSignal(int signal)
{
    return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

int ptraceEvent(int status)
{
    return (status >> 16) & 0xff;
}

// How long the other threads get to stop for a dump.
constexpr std::chrono::seconds kStopDeadline { 5 };

// Whether /proc shows the thread as a zombie or dead.
bool hasEndedThread(pid_t pid, pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", static_cast<int>(pid), static_cast<int>(tid));
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return true;
    }
    char text[512] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // The state follows the command name's closing parenthesis.
    const char* close = std::strrchr(text, ')');
    if (got == 0 || close == nullptr || close[1] == '\0') {
        return true;
    }
    return close[2] == 'Z' || close[2] == 'X';
}

pid_t waitForAnyChild(int& status, int flags)
{
    pid_t tid;
    do {
        tid = waitpid(-1, &status, __WALL | flags);
    } while (tid < 0 && errno == EINTR);
    return tid;
}

bool answerMeansNo(PromptAnswer answer)
{
    return answer == PromptAnswer::Cancel || answer == PromptAnswer::Ignore || answer == PromptAnswer::No;
}

} // namespace

CrashDumpDebugger::CrashDumpDebugger(Prompt& prompt, Settings settings)
    : m_prompt(prompt)
    , m_workingFolder(std::move(settings.workingFolder))
    , m_applicationFolder(std::move(settings.applicationFolder))
    , m_applicationFileName(std::move(settings.applicationFileName))
    , m_arguments(std::move(settings.arguments))
    , m_dumpPath(std::move(settings.dumpPath))
{
    // Without a caption, as the system's own boxes show it.
    m_promptHandler = [this](std::uint32_t, const std::string& name, const std::string& dumpPath) {
        return m_prompt.show({ "",
            "例外をキャッチしました。\n\n例外コード:" + name
                + "\n\nクラッシュダンプファイルを生成しますか？\n\n" + dumpPath,
            PromptButtons::YesNo, PromptIcon::Error });
    };
    m_doneHandler = [this](const std::string& dumpPath) {
        return m_prompt.show({ "",
            "クラッシュダンプファイルを生成しました。\n\n" + dumpPath
                + "\n\nアプリケーションを終了しますか？",
            PromptButtons::YesNo, PromptIcon::Error });
    };
}

void CrashDumpDebugger::buildCommandLine()
{
    std::string folder;
    if (!m_applicationFolder.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(m_applicationFolder, error);
        if (!error && absolute.native().size() < kMaxFolderLength) {
            folder = withTrailingSeparator(absolute.native());
        }
    }
    m_programPath = folder + m_applicationFileName;
    m_argumentVector.clear();
    m_argumentVector.push_back(m_programPath);
    m_argumentVector.insert(m_argumentVector.end(), m_arguments.begin(), m_arguments.end());
}

bool CrashDumpDebugger::startDebuggee()
{
    m_debuggingOn = !m_dumpPath.empty();
    buildCommandLine();

    // Everything the child needs is made before the fork: it may only make
    // async-signal-safe calls until exec.
    std::vector<char*> argv;
    for (std::string& argument : m_argumentVector) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const char* program = m_programPath.c_str();
    const char* folder = m_workingFolder.empty() ? nullptr : m_workingFolder.c_str();
    sigset_t noSignals;
    sigemptyset(&noSignals);

    // The child reports a failed chdir or exec through this pipe; a
    // successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        m_lastError = errno;
        return false;
    }
    const bool traced = m_debuggingOn;
    const pid_t pid = fork();
    if (pid < 0) {
        m_lastError = errno;
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        // The game starts with no signal blocked, whatever the launcher's thread had.
        sigprocmask(SIG_SETMASK, &noSignals, nullptr);
        if (traced) {
            // Held here until the launcher has seized it.
            raise(SIGSTOP);
        }
        if (folder == nullptr || chdir(folder) == 0) {
            execv(program, argv.data());
        }
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    m_pid = pid;
    m_ended = false;
    m_exitCode.reset();
    m_endingSignal = 0;
    m_threads.clear();
    m_announced.clear();
    m_endedUnannounced.clear();

    bool execed = !traced;
    if (traced) {
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid, &status, WUNTRACED);
        } while (got < 0 && errno == EINTR);
        if (got == pid && WIFSTOPPED(status) && ptrace(PTRACE_SEIZE, pid, nullptr, kTraceOptions) == 0) {
            m_threads.insert(pid);
            kill(pid, SIGCONT);
            // Up to the exec: the stop it was held in and the SIGCONT that
            // let it go are passed over.
            while (!m_ended) {
                do {
                    got = waitpid(pid, &status, __WALL);
                } while (got < 0 && errno == EINTR);
                if (got != pid) {
                    m_ended = true;
                    break;
                }
                if (WIFEXITED(status) || WIFSIGNALED(status)) {
                    recordEnd(status);
                    break;
                }
                if (ptraceEvent(status) == PTRACE_EVENT_EXEC) {
                    execed = true;
                    resume(pid, 0);
                    break;
                }
                const int signal = WSTOPSIG(status);
                resume(pid, ptraceEvent(status) != 0 || signal == SIGSTOP || signal == SIGCONT ? 0 : signal);
            }
        } else if (got == pid && (WIFEXITED(status) || WIFSIGNALED(status))) {
            // It never reached its stop: already reaped here.
            recordEnd(status);
            m_lastError = ECHILD;
        } else {
            m_lastError = got == pid ? errno : ECHILD;
            kill(pid, SIGKILL);
            while (!m_ended && waitpid(pid, &status, __WALL) == pid) {
                if (WIFEXITED(status) || WIFSIGNALED(status)) {
                    recordEnd(status);
                }
            }
        }
    }

    if (!execed && !m_ended) {
        // Held in a stop that could not be followed: it must not run untraced.
        kill(pid, SIGKILL);
    }
    int childError = 0;
    ssize_t got;
    do {
        got = read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == sizeof childError || !execed) {
        // The child is gone or going: reap it so that no zombie stays behind.
        if (!m_ended) {
            int status = 0;
            while (waitpid(pid, &status, __WALL) == pid && !(WIFEXITED(status) || WIFSIGNALED(status))) { }
            m_ended = true;
        }
        if (got == sizeof childError) {
            m_lastError = childError;
        } else if (m_lastError == 0) {
            m_lastError = ECHILD;
        }
        m_pid = -1;
        m_threads.clear();
        return false;
    }
    m_dumpWritten = false;
    m_lastError = 0;
    return true;
}

DebugStep CrashDumpDebugger::handleDebugEvent(int timeoutMs)
{
    if (m_pid <= 0 || m_ended) {
        return DebugStep::Ended;
    }
    int status = 0;
    pid_t tid;
    if (timeoutMs > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while ((tid = waitForAnyChild(status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return DebugStep::GoOn;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        tid = waitForAnyChild(status, 0);
    }
    if (tid < 0) {
        // Nothing left to wait for (ECHILD), or a wait that cannot work:
        // another wait would fail the same way, so the watch ends here.
        m_lastError = errno;
        logLine("waitpid error: " + errorText(m_lastError));
        m_ended = true;
        return DebugStep::Ended;
    }
    return handleStop(tid, status);
}

DebugStep CrashDumpDebugger::handleStop(pid_t tid, int status)
{
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
        noteThreadEnded(tid);
        if (tid == m_pid) {
            recordEnd(status);
            return DebugStep::Ended;
        }
        return DebugStep::GoOn;
    }
    if (!WIFSTOPPED(status)) {
        return DebugStep::GoOn;
    }
    // A new thread may report its first stop before its creator's clone event.
    m_threads.insert(tid);
    const int signal = WSTOPSIG(status);
    switch (ptraceEvent(status)) {
    case PTRACE_EVENT_CLONE: {
        unsigned long child = 0;
        if (ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &child) == 0) {
            noteThreadAnnounced(static_cast<pid_t>(child));
        }
        resume(tid, 0);
        return DebugStep::GoOn;
    }
    case PTRACE_EVENT_EXEC:
        // The other threads are gone with the old program image.
        m_threads = { tid };
        m_announced.clear();
        m_endedUnannounced.clear();
        resume(tid, 0);
        return DebugStep::GoOn;
    case PTRACE_EVENT_STOP:
        if (isStopSignal(signal)) {
            // A group stop (the game was stopped): it stays stopped until a SIGCONT.
            ptrace(PTRACE_LISTEN, tid, nullptr, nullptr);
        } else {
            resume(tid, 0);
        }
        return DebugStep::GoOn;
    case 0:
        break;
    default:
        resume(tid, 0);
        return DebugStep::GoOn;
    }

    siginfo_t info {};
    user_regs_struct registers {};
    ptrace(PTRACE_GETSIGINFO, tid, nullptr, &info);
    ptrace(PTRACE_GETREGS, tid, nullptr, &registers);
    const SignalMeaning meaning = classifySignal(signal, info.si_code,
        reinterpret_cast<std::uintptr_t>(info.si_addr), static_cast<std::uintptr_t>(registers.rsp));
    switch (meaning.kind) {
    case SignalKind::Breakpoint:
        resume(tid, 0);
        return DebugStep::GoOn;
    case SignalKind::PassThrough:
        resume(tid, signal);
        return DebugStep::GoOn;
    case SignalKind::Fault:
        break;
    }
    return handleFault(tid, signal, meaning.code);
}

DebugStep CrashDumpDebugger::handleFault(pid_t tid, int signal, std::uint32_t code)
{
    if (m_promptHandler && answerMeansNo(m_promptHandler(code, exceptionName(code), m_dumpPath))) {
        // Not handled: the game's own handler, or the default action, sees it.
        resume(tid, signal);
        return DebugStep::GoOn;
    }
    const std::vector<StoppedThread> others = stopOtherThreads(tid);
    writeDump(tid, others);
    resume(tid, signal);
    for (const StoppedThread& other : others) {
        resume(other.tid, other.pendingSignal);
    }
    if (m_doneHandler && answerMeansNo(m_doneHandler(m_dumpPath))) {
        return DebugStep::GoOn;
    }
    return DebugStep::StopAfterDump;
}

std::vector<CrashDumpDebugger::StoppedThread> CrashDumpDebugger::stopOtherThreads(pid_t faulting)
{
    std::vector<StoppedThread> stopped;
    std::set<pid_t> waiting;
    m_unstoppedThreadCount = 0;
    for (const pid_t tid : m_threads) {
        // A thread that has ended but is not reported yet (a leader that left
        // before its threads) takes the interrupt and never stops.
        if (tid != faulting && !hasEndedThread(m_pid, tid)
            && ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) == 0) {
            waiting.insert(tid);
        }
    }
    auto isStopped = [&stopped](pid_t tid) {
        for (const StoppedThread& thread : stopped) {
            if (thread.tid == tid) {
                return true;
            }
        }
        return false;
    };
    // Should a thread still not stop, the dump is written without it.
    const auto deadline = std::chrono::steady_clock::now() + kStopDeadline;
    while (!waiting.empty()) {
        int status = 0;
        const pid_t tid = waitForAnyChild(status, WNOHANG);
        if (tid == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                logLine("threads that did not stop for the dump: " + std::to_string(waiting.size()));
                m_unstoppedThreadCount = waiting.size();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (tid < 0) {
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            noteThreadEnded(tid);
            waiting.erase(tid);
            if (tid == m_pid) {
                recordEnd(status);
            }
            continue;
        }
        if (!WIFSTOPPED(status) || tid == faulting) {
            continue;
        }
        m_threads.insert(tid);
        waiting.erase(tid);
        int pending = 0;
        if (ptraceEvent(status) == PTRACE_EVENT_CLONE) {
            unsigned long child = 0;
            // A live new thread reports its own first stop; it is waited for like the rest.
            if (ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &child) == 0
                && noteThreadAnnounced(static_cast<pid_t>(child)) && !isStopped(static_cast<pid_t>(child))) {
                waiting.insert(static_cast<pid_t>(child));
            }
        } else if (ptraceEvent(status) == 0) {
            // A signal that arrived meanwhile is handed on when the thread goes on;
            // the interrupt asked for stays pending and is passed over later.
            siginfo_t info {};
            ptrace(PTRACE_GETSIGINFO, tid, nullptr, &info);
            const SignalMeaning meaning = classifySignal(WSTOPSIG(status), info.si_code, 0, 0);
            pending = meaning.kind == SignalKind::Breakpoint ? 0 : WSTOPSIG(status);
        }
        if (!isStopped(tid)) {
            stopped.push_back({ tid, pending });
        }
    }
    return stopped;
}

void CrashDumpDebugger::writeDump(pid_t faulting, const std::vector<StoppedThread>& others)
{
    CoreDumpInput input;
    input.pid = m_pid;
    if (ptrace(PTRACE_GETSIGINFO, faulting, nullptr, &input.faultInfo) != 0) {
        m_lastError = errno;
        logLine("PTRACE_GETSIGINFO failed: " + errorText(m_lastError));
    }
    std::vector<pid_t> threads { faulting };
    for (const StoppedThread& other : others) {
        threads.push_back(other.tid);
    }
    for (const pid_t tid : threads) {
        CoreThreadState state;
        state.tid = tid;
        if (ptrace(PTRACE_GETREGS, tid, nullptr, &state.registers) != 0) {
            m_lastError = errno;
            logLine("PTRACE_GETREGS failed: " + errorText(m_lastError));
        }
        state.hasFloatingPoint = ptrace(PTRACE_GETFPREGS, tid, nullptr, &state.floatingPoint) == 0;
        input.threads.push_back(state);
    }
    if (m_dumpPath.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_dumpPath).parent_path(), ignored);
    int error = 0;
    if (writeCoreFile(m_dumpPath, input, error)) {
        m_dumpWritten = true;
    } else {
        m_lastError = error;
        logLine("core file not written: " + errorText(error));
    }
}

void CrashDumpDebugger::resume(pid_t tid, int signal)
{
    // A thread killed meanwhile cannot go on; its end is reported by the next wait.
    ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
}

bool CrashDumpDebugger::noteThreadAnnounced(pid_t tid)
{
    if (m_endedUnannounced.erase(tid) > 0) {
        return false;
    }
    m_threads.insert(tid);
    m_announced.insert(tid);
    return true;
}

void CrashDumpDebugger::noteThreadEnded(pid_t tid)
{
    m_threads.erase(tid);
    if (m_announced.erase(tid) == 0 && tid != m_pid) {
        m_endedUnannounced.insert(tid);
    }
}

void CrashDumpDebugger::recordEnd(int status)
{
    m_ended = true;
    if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_endingSignal = WTERMSIG(status);
    }
}

void CrashDumpDebugger::waitForEnd()
{
    int status = 0;
    pid_t got;
    do {
        got = waitpid(m_pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got == m_pid) {
        recordEnd(status);
    } else {
        m_lastError = errno;
        logLine("waitpid error: " + errorText(m_lastError));
        m_ended = true;
    }
}

void CrashDumpDebugger::endDebuggee()
{
    if (m_pid <= 0 || m_ended) {
        return;
    }
    kill(m_pid, SIGKILL);
    while (!m_ended) {
        int status = 0;
        const pid_t tid = m_debuggingOn ? waitForAnyChild(status, 0) : waitpid(m_pid, &status, 0);
        if (tid < 0) {
            m_lastError = errno;
            m_ended = true;
        } else if (tid == m_pid && (WIFEXITED(status) || WIFSIGNALED(status))) {
            recordEnd(status);
        } else if (WIFSTOPPED(status)) {
            // Threads caught in a stop on their way out.
            resume(tid, 0);
        }
    }
}

} // namespace launcher
