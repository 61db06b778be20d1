/*
 * Runs a program to its end for the launcher's tests and reads back the files it leaves.
 * runAndRead returns the program's output and wait status; readFacts and readCoreFile then parse
 * files from disk, both through readFile. A test that needs the debugger starts with
 * SKIP_UNLESS_TRACING_ALLOWED, which relies on a probe made once per process. A CoreFile owns a
 * copy of the file's bytes, and its notes and loads can be relied on only when valid is true.
 */
#pragma once

// What the launcher's tests share: the stand-in game's folder, the check
// that this machine lets a process trace its child, and a reader of ELF core
// files written apart from the launcher's own writer, so that a fault shared
// by both cannot hide. The scripted prompt is the tools' own
// (tools/common/ScriptedPrompt.h).

#include <elf.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace launchertest {

// The build has to define QV_RUN_TEST_GAME_DIR, or sources that include this header do not
// compile.
inline const std::string kGameFolder = QV_RUN_TEST_GAME_DIR;

// Empty when this process may trace a child, else why not.
inline std::string whyTracingIsRefused()
{
    // The lambda runs on the first call only; later calls return the kept answer without another
    // fork.
    static const std::string reason = [] {
        const pid_t child = fork();
        if (child == 0) {
            // The child stops itself so that it is still alive when the parent tries to seize it.
            raise(SIGSTOP);
            _exit(0);
        }
        if (child < 0) {
            return std::string("fork failed: ") + std::strerror(errno);
        }
        int status = 0;
        // WUNTRACED makes the wait return when the child stops. Without it the parent would wait
        // for an end that a stopped child never reaches.
        waitpid(child, &status, WUNTRACED);
        std::string refused;
        if (ptrace(PTRACE_SEIZE, child, nullptr, nullptr) != 0) {
            refused = std::string("PTRACE_SEIZE of a child refused: ") + std::strerror(errno);
            std::ifstream scope("/proc/sys/kernel/yama/ptrace_scope");
            std::string value;
            // Kernels without Yama have no such file, and the message then goes without the
            // setting.
            if (scope >> value) {
                refused += " (kernel.yama.ptrace_scope = " + value + ")";
            }
        }
        kill(child, SIGKILL);
        // A seized child may report a stop before its end, so the wait repeats until the status
        // says it exited or was killed. This leaves no zombie behind.
        while (waitpid(child, &status, __WALL) == child && !(WIFEXITED(status) || WIFSIGNALED(status))) { }
        return refused;
    }();
    return reason;
}

// A macro because GTEST_SKIP returns from the function it stands in: used directly in a test body
// it ends the test, while in a helper it would end only the helper. The including source has to
// bring in gtest itself.
#define SKIP_UNLESS_TRACING_ALLOWED()                                                                        \
    do {                                                                                                     \
        if (const std::string why = launchertest::whyTracingIsRefused(); !why.empty()) {                     \
            GTEST_SKIP() << "the debugger cannot run here: " << why;                                         \
        }                                                                                                    \
    } while (false)

inline std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// "key value" lines, as the stand-in game writes them.
inline std::map<std::string, unsigned long> readFacts(const std::string& path)
{
    std::map<std::string, unsigned long> facts;
    std::istringstream lines(readFile(path));
    std::string key;
    unsigned long value = 0;
    // Reading stops at the first key without a number. A key that occurs twice keeps its last
    // value.
    while (lines >> key >> value) {
        facts[key] = value;
    }
    return facts;
}

struct CoreNote {
    std::string name;
    std::uint32_t type = 0;
    std::string desc;
};

// When memsz is larger than filesz, the rest of the address range belongs to the segment but has
// no bytes in the file.
struct CoreLoad {
    std::uint64_t vaddr = 0;
    std::uint64_t memsz = 0;
    std::uint64_t offset = 0;
    std::uint64_t filesz = 0;
};

// After a failure, error holds the reason, and the lists may hold what was read before it. The
// pointers handed out by notesOfType and loadAt point into these vectors, so they last only as
// long as the object stays unchanged.
struct CoreFile {
    bool valid = false;
    std::string error;
    Elf64_Ehdr header {};
    std::vector<CoreNote> notes;
    std::vector<CoreLoad> loads;
    std::string bytes;

    std::vector<const CoreNote*> notesOfType(std::uint32_t type) const
    {
        std::vector<const CoreNote*> found;
        for (const CoreNote& note : notes) {
            if (note.type == type) {
                found.push_back(&note);
            }
        }
        return found;
    }
    const CoreLoad* loadAt(std::uint64_t address) const
    {
        for (const CoreLoad& load : loads) {
            // The end is exclusive: with vaddr 0x1000 and memsz 0x1000, address 0x1fff is found
            // and 0x2000 is not.
            if (address >= load.vaddr && address < load.vaddr + load.memsz) {
                return &load;
            }
        }
        return nullptr;
    }
};

// Reads the header, the program headers and the notes, every size checked
// against the file.
inline CoreFile readCoreFile(const std::string& path)
{
    CoreFile core;
    core.bytes = readFile(path);
    const std::string& b = core.bytes;
    if (b.size() < sizeof(Elf64_Ehdr)) {
        core.error = "shorter than an ELF header";
        return core;
    }
    std::memcpy(&core.header, b.data(), sizeof core.header);
    const Elf64_Ehdr& h = core.header;
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || h.e_ident[EI_CLASS] != ELFCLASS64
        || h.e_type != ET_CORE || h.e_phentsize != sizeof(Elf64_Phdr)) {
        core.error = "not a 64-bit ELF core";
        return core;
    }
    if (h.e_phoff + std::uint64_t(h.e_phnum) * sizeof(Elf64_Phdr) > b.size()) {
        core.error = "program headers past the end";
        return core;
    }
    for (unsigned i = 0; i < h.e_phnum; ++i) {
        Elf64_Phdr ph {};
        std::memcpy(&ph, b.data() + h.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_filesz > 0 && ph.p_offset + ph.p_filesz > b.size()) {
            core.error = "segment past the end";
            return core;
        }
        if (ph.p_type == PT_LOAD) {
            core.loads.push_back({ ph.p_vaddr, ph.p_memsz, ph.p_offset, ph.p_filesz });
        } else if (ph.p_type == PT_NOTE) {
            std::uint64_t at = ph.p_offset;
            const std::uint64_t end = ph.p_offset + ph.p_filesz;
            // Name and descriptor are each padded to four bytes: a size of 5 takes 8 bytes, and a
            // size of 8 stays 8.
            auto align = [](std::uint64_t v) { return (v + 3) & ~std::uint64_t(3); };
            while (at + sizeof(Elf64_Nhdr) <= end) {
                Elf64_Nhdr nh {};
                std::memcpy(&nh, b.data() + at, sizeof nh);
                at += sizeof nh;
                // An empty name is refused because the name is read below as n_namesz - 1 bytes,
                // which would wrap around for zero.
                if (at + align(nh.n_namesz) + align(nh.n_descsz) > end || nh.n_namesz == 0) {
                    core.error = "note past its segment";
                    return core;
                }
                CoreNote note;
                note.type = nh.n_type;
                note.name.assign(b.data() + at, nh.n_namesz - 1);
                at += align(nh.n_namesz);
                note.desc.assign(b.data() + at, nh.n_descsz);
                at += align(nh.n_descsz);
                core.notes.push_back(std::move(note));
            }
        }
    }
    core.valid = true;
    return core;
}

// Runs a program with an argument vector and no display, `input` on its
// standard input and its output on a file, and returns that output; `status`
// gets the raw wait status (-1 when it could not start).
inline std::string runAndRead(const std::vector<std::string>& command, const std::string& input, int& status)
{
    char outName[] = "/tmp/qvrun-out-XXXXXX";
    char inName[] = "/tmp/qvrun-in-XXXXXX";
    const int out = mkstemp(outName);
    const int in = mkstemp(inName);
    // The open descriptors keep both files usable, and nothing stays in /tmp if the test dies
    // early.
    unlink(outName);
    unlink(inName);
    if (write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        status = -1;
        return {};
    }
    // The child inherits the file offset, so without the rewind it would start at the end and see
    // no input.
    lseek(in, 0, SEEK_SET);
    std::vector<std::string> copy = command;
    std::vector<char*> argv;
    for (std::string& part : copy) {
        argv.push_back(part.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The equals sign is part of the match, so "DISPLAY=:0" is dropped but a variable that
        // merely starts with DISPLAY is kept.
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0) {
            environment.push_back(text);
        }
    }
    // Pointers are taken only once the list is complete, since adding strings could move the
    // earlier ones.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    status = -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        // Both streams share one file offset, so messages and errors land in the order they were
        // written.
        dup2(out, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; the caller then sees exit code 127, not a status of -1.
        _exit(127);
    }
    if (child > 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    }
    std::string text;
    char buffer[4096];
    lseek(out, 0, SEEK_SET);
    for (ssize_t got; (got = read(out, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out);
    close(in);
    return text;
}

} // namespace launchertest
