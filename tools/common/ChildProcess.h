#pragma once

// Runs a program as a child process from an argument vector (never through
// a shell) and collects its standard output and standard error from one
// pipe. The child gets no standard input (/dev/null), the caller's
// environment and current folder, and a process group of its own.
//
// Every run has a time-out: a child still running when it passes is killed
// with its process group and the run counts as failed. Once the child has
// ended, what its pipe already holds is read and the run is over, so a
// grandchild that keeps the pipe open cannot hold the caller.
//
// Threads: any thread; a run blocks its caller until the child ends or the
// time-out passes.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vosk::tools {

struct ChildOptions {
    std::chrono::milliseconds timeout { 60000 };
    // False: the child's output goes to /dev/null and is not collected.
    bool collectOutput = true;
    // Output beyond this is read and dropped, so the child never blocks.
    std::size_t maxOutputBytes = 16u << 20;
};

struct ChildResult {
    bool started = false; // the program could be started
    bool timedOut = false; // killed at the time-out
    bool exited = false; // ended by exit, not by a signal
    int exitCode = -1; // when exited
    std::string output; // standard output and error as the child wrote them
};

// argv[0] names the program; a name without "/" is looked up in PATH.
ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The child's output cut at line feeds, each piece without the carriage
// returns and line feeds at its ends and followed by one line feed. A final
// line feed does not start another line.
std::string normalizeLines(std::string_view raw);

// runChild, then normalizeLines of what it wrote into `output`; true when
// the child ran to its end and exited with 0. `output` is left untouched
// when the program could not be started.
bool runWithPipe(const std::vector<std::string>& argv, std::string& output,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

} // namespace vosk::tools
