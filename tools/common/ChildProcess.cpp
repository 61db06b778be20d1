/*
 * Turns an argument vector into a finished child process and its captured text. runChild sets up a
 * pipe, spawns the program, then loops between waitpid, the deadline and poll, while readAvailable
 * moves pipe data into the result. fillExit records how the child ended. runWithPipe puts runChild
 * and normalizeLines together for callers that want only success and clean lines. The pipe ends
 * and the process descriptor are held by Descriptor objects, so early returns close them too.
 */
#include "tools/common/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace vosk::tools {
namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor once.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    // Copying is ruled out because two owners of one number would close it twice, and the second
    // close could hit an unrelated descriptor.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        // A negative value means nothing is held, which lets runChild wrap pipe ends that were
        // never opened.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Reads what the pipe holds without waiting; false at its end or on error.
bool readAvailable(int fd, std::string& output, std::size_t maxBytes)
{
    std::array<char, 65536> buffer {};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            // Only the stored part is limited, not the reading. With maxBytes 10, 8 bytes stored
            // and 5 just read, room is 2, so 2 bytes are appended and 3 dropped.
            const std::size_t room = output.size() < maxBytes ? maxBytes - output.size() : 0;
            output.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // The pipe is empty for now but a writer still has it open, so the caller should poll
        // again. A read of 0 falls through to false, because the last writer has closed.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

// The returned descriptor becomes readable when the process ends, so poll can wait for output and
// exit together. A kernel without the call also gives -1, and runChild then polls in steps of at
// most 10 ms.
int openPidDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// For a child ended by a signal nothing is set, so exited stays false and exitCode stays -1.
void fillExit(ChildResult& result, int status)
{
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    }
}

} // namespace

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options)
{
    ChildResult result;
    if (argv.empty() || argv.front().empty())
        return result;

    int ends[2] = { -1, -1 };
    // Close-on-exec keeps the original pipe ends out of the started program; the copies made by
    // dup2 do not carry that flag. The non-blocking read end is what lets readAvailable return
    // when the pipe is empty.
    if (options.collectOutput && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return result;
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    // The child's end blocks as an ordinary standard output does.
    if (writeEnd.get() >= 0)
        ::fcntl(writeEnd.get(), F_SETFL, 0);

    // The actions run in the child in the order they are added, so standard output must be set
    // before standard error is duplicated from it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.collectOutput) {
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive exec. The empty mask and the default handlers keep the
    // caller's own signal setup from leaking into the child.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which is why kill
    // with -child reaches its descendants in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // posix_spawnp wants writable char pointers, so they point into this copy, which must outlive
    // the call and not change before it.
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copy has to go, or the read end would never report end of file after the child
    // closes its own.
    writeEnd.reset();
    if (spawned != 0)
        return result;
    result.started = true;

    // Fixed once, on a clock that never jumps, so steady output cannot push the time-out back.
    const Clock::time_point deadline = Clock::now() + options.timeout;
    Descriptor pidDescriptor(openPidDescriptor(child));
    bool pipeOpen = readEnd.get() >= 0;
    for (;;) {
        int status = 0;
        // Asked before the deadline is checked, so a child that has already ended keeps its real
        // exit status even if the time has just run out.
        const pid_t waited = ::waitpid(child, &status, WNOHANG);
        if (waited == child) {
            fillExit(result, status);
            break;
        }
        if (waited < 0 && errno != EINTR)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The remaining time is cut to whole milliseconds, so less than 1 ms left already counts
        // as passed. The blocking waitpid after the kill reaps the child so that no zombie stays
        // behind.
        if (left.count() <= 0) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
            result.timedOut = true;
            break;
        }
        // While the pipe is open it takes slot 0, which the check after poll relies on. Once it is
        // closed, slot 0 may hold the process descriptor, so pipeOpen must be tested first.
        std::array<pollfd, 2> watched {};
        nfds_t count = 0;
        if (pipeOpen)
            watched[count++] = { readEnd.get(), POLLIN, 0 };
        if (pidDescriptor.get() >= 0)
            watched[count++] = { pidDescriptor.get(), POLLIN, 0 };
        // Without a process descriptor the child's end is looked for in
        // short steps.
        const int wait = pidDescriptor.get() >= 0 ? static_cast<int>(std::min<long long>(left.count(), 1000))
                                                  : static_cast<int>(std::min<long long>(left.count(), 10));
        const int ready = ::poll(watched.data(), count, wait);
        if (ready < 0 && errno != EINTR)
            break;
        if (pipeOpen && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            pipeOpen = readAvailable(readEnd.get(), result.output, options.maxOutputBytes);
    }
    // Picks up what the child wrote between the last read and its end. It does not wait for end of
    // file.
    if (readEnd.get() >= 0 && pipeOpen)
        readAvailable(readEnd.get(), result.output, options.maxOutputBytes);
    return result;
}

std::string normalizeLines(std::string_view raw)
{
    // For example, "a\r\n\r\nb" gives the pieces "a", "" and "b" and so the result "a\n\nb\n":
    // empty lines are kept and a missing last line feed is added.
    std::string result;
    while (!raw.empty()) {
        const std::size_t end = raw.find('\n');
        std::string_view piece = raw.substr(0, end);
        while (!piece.empty() && (piece.front() == '\r' || piece.front() == '\n'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n'))
            piece.remove_suffix(1);
        result += piece;
        result += '\n';
        if (end == std::string_view::npos)
            break;
        raw.remove_prefix(end + 1);
    }
    return result;
}

bool runWithPipe(const std::vector<std::string>& argv, std::string& output, std::chrono::milliseconds timeout)
{
    ChildOptions options;
    options.timeout = timeout;
    const ChildResult result = runChild(argv, options);
    if (!result.started)
        return false;
    // Filled before success is judged, so a caller can still use the output of a run that timed
    // out or exited with another code.
    output = normalizeLines(result.output);
    return !result.timedOut && result.exited && result.exitCode == 0;
}

} // namespace vosk::tools
