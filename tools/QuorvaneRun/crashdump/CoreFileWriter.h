#pragma once

// Writes an ELF core file of a stopped, traced process, the way the kernel
// lays one out, so that `gdb` and `readelf` read it: one PT_NOTE segment with
// NT_PRSTATUS (and NT_PRFPREG) per thread, NT_PRPSINFO, NT_SIGINFO of the
// faulting thread, NT_AUXV and NT_FILE; then one PT_LOAD per mapping of
// /proc/<pid>/maps. Mapping contents come from /proc/<pid>/mem, which needs
// the caller to be the process's tracer with every thread stopped. Both are
// read in the faulting thread's task folder, as a main thread that has left
// shows no memory.
//
// What is left out, as the kernel leaves it out: mappings that are not
// readable, mappings marked "do not dump" (MADV_DONTDUMP, which the address
// sanitizer sets on its shadow), and mappings with nothing resident (their
// PT_LOAD has no file bytes; a reader takes them as zeros or from NT_FILE).
// A page that cannot be read stays a hole of zeros, as does a chunk of
// zeros, so the file is sparse. x86-64 only.
//
// The file is created anew with mode 0600: it holds the program's memory.

#include <sys/types.h>
#include <sys/user.h>

#include <csignal>
#include <string>
#include <vector>

namespace launcher {

struct CoreThreadState {
    pid_t tid = 0;
    user_regs_struct registers {};
    user_fpregs_struct floatingPoint {};
    bool hasFloatingPoint = false;
};

struct CoreDumpInput {
    pid_t pid = 0;
    std::vector<CoreThreadState> threads; // the faulting thread first
    siginfo_t faultInfo {}; // the faulting thread's pending signal
};

// Writes the core file at `path` (an existing file of that name is replaced).
// On failure returns false with `error` set to the errno of the failed call.
[[nodiscard]] bool writeCoreFile(const std::string& path, const CoreDumpInput& input, int& error);

} // namespace launcher
