/*
 * Turns a stopped process into an ELF core file from what /proc shows and the thread states the
 * caller has collected. The mapping list drives everything: its order sets the order of the
 * program headers and of the memory contents. Notes are built in memory first, because their size
 * decides where the contents begin. Only when every offset is known is the file created, and each
 * part is then written at its own offset, so gaps become holes.
 */
#include "crashdump/CoreFileWriter.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/procfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#if !defined(__x86_64__)
#error "the core file writer knows the x86-64 register layout only"
#endif

namespace launcher {

namespace {

// Unit of copying and size of the one buffer shared by all mappings: 1 MiB.
constexpr std::size_t kChunkBytes = 1 << 20;

// One mapping as smaps describes it, plus its place in the core file, which writeCoreFile fills in
// once the notes' size is known.
struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t fileOffset = 0;
    bool readable = false;
    bool writable = false;
    bool executable = false;
    bool doNotDump = false;
    std::uint64_t residentKb = 0;
    std::string path;
    std::uint64_t dataOffset = 0; // where its bytes go in the core file
    bool dumped = false;
};

// Parses /proc/<pid>/smaps: a header line per mapping (as in maps), then
// "Key:  value" lines, among them Rss and VmFlags.
std::vector<Mapping> readMappings(const std::string& memoryFolder)
{
    std::vector<Mapping> mappings;
    std::ifstream in(memoryFolder + "smaps");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t firstSpace = line.find(' ');
        const std::string first = line.substr(0, firstSpace);
        if (first.empty()) {
            continue;
        }
        // A first word ending in ":" is a detail of the mapping last pushed; a header line starts
        // with an address range such as "1000-3000" instead.
        if (first.back() == ':') {
            if (mappings.empty()) {
                continue;
            }
            if (first == "Rss:") {
                mappings.back().residentKb = std::strtoull(line.c_str() + firstSpace, nullptr, 10);
            } else if (first == "VmFlags:") {
                std::istringstream flags(line.substr(firstSpace));
                std::string flag;
                while (flags >> flag) {
                    // "dd" marks memory excluded from dumps and "io" marks device memory, where
                    // even a read may have effects.
                    if (flag == "dd" || flag == "io") {
                        mappings.back().doNotDump = true;
                    }
                }
            }
            continue;
        }
        Mapping mapping;
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        const std::size_t dash = range.find('-');
        if (dash == std::string::npos || perms.size() < 3) {
            continue;
        }
        // Addresses and offset are hexadecimal without a prefix. strtoull stops at the dash, so
        // "1000-3000" gives 0x1000 here and 0x3000 from the character after it.
        mapping.start = std::strtoull(range.c_str(), nullptr, 16);
        mapping.end = std::strtoull(range.c_str() + dash + 1, nullptr, 16);
        mapping.fileOffset = std::strtoull(offset.c_str(), nullptr, 16);
        mapping.readable = perms[0] == 'r';
        mapping.writable = perms[1] == 'w';
        mapping.executable = perms[2] == 'x';
        // The rest of the line is taken whole because a path may contain spaces; an anonymous
        // mapping has none and leaves the path empty.
        std::getline(fields >> std::ws, mapping.path);
        if (mapping.end > mapping.start) {
            mappings.push_back(std::move(mapping));
        }
    }
    return mappings;
}

std::string readWholeFile(const std::string& path)
{
    // Files in /proc report a size of zero, so the stream is read to its end instead of being
    // sized first. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void appendNote(std::string& notes, std::uint32_t type, const void* data, std::size_t size)
{
    // The array includes its terminating NUL, which n_namesz has to count: 5 bytes.
    static constexpr char kName[] = "CORE";
    Elf64_Nhdr header {};
    header.n_namesz = sizeof kName;
    header.n_descsz = static_cast<Elf64_Word>(size);
    header.n_type = type;
    notes.append(reinterpret_cast<const char*>(&header), sizeof header);
    notes.append(kName, sizeof kName);
    // Name and data are each padded to 4 bytes, while the header keeps the unpadded sizes. For the
    // first note, 12 header bytes and 5 name bytes make 17, padded to 20; 6 data bytes would then
    // end at 26, padded to 28. Each note thus starts on a multiple of 4, which the next call's
    // rounding relies on.
    notes.resize((notes.size() + 3) & ~std::size_t(3), '\0');
    notes.append(static_cast<const char*>(data), size);
    notes.resize((notes.size() + 3) & ~std::size_t(3), '\0');
}

// Fields 3 to 7 of /proc/<pid>/stat: state, parent, group, session; and nice (19).
struct ProcessFacts {
    char state = 'R';
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    long nice = 0;
    unsigned long flags = 0;
};

ProcessFacts readProcessFacts(pid_t pid)
{
    ProcessFacts facts;
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name may hold spaces and parentheses; the fields follow the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return facts;
    }
    std::istringstream fields(stat.substr(close + 1));
    // These only step over the fields between the wanted ones; extraction is by position, so none
    // can be dropped.
    long tty = 0, ttyGroup = 0, minflt = 0, cminflt = 0, majflt = 0, cmajflt = 0;
    long utime = 0, stime = 0, cutime = 0, cstime = 0, priority = 0;
    fields >> facts.state >> facts.parent >> facts.group >> facts.session >> tty >> ttyGroup >> facts.flags
        >> minflt >> cminflt >> majflt >> cmajflt >> utime >> stime >> cutime >> cstime >> priority
        >> facts.nice;
    return facts;
}

elf_prpsinfo makeProcessInfo(pid_t pid, const std::string& memoryFolder)
{
    elf_prpsinfo info {};
    const ProcessFacts facts = readProcessFacts(pid);
    static constexpr char kStates[] = "RSDTZW";
    const char* found = std::strchr(kStates, facts.state);
    // pr_state is the letter's index in kStates, so "S" gives 1, and an unlisted letter gives 0.
    // strchr also finds the terminating NUL, hence the extra test of the state.
    info.pr_state = found && facts.state ? static_cast<char>(found - kStates) : 0;
    info.pr_sname = facts.state;
    info.pr_zomb = facts.state == 'Z';
    info.pr_nice = static_cast<char>(facts.nice);
    info.pr_flag = facts.flags;
    // These ids are the calling process's own, not read from the dumped one.
    info.pr_uid = getuid();
    info.pr_gid = getgid();
    info.pr_pid = pid;
    info.pr_ppid = facts.parent;
    info.pr_pgrp = facts.group;
    info.pr_sid = facts.session;
    std::string name = readWholeFile("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    // info starts zeroed and the last byte is never written, so a name that is too long is cut but
    // stays terminated. The arguments below are handled the same way.
    std::strncpy(info.pr_fname, name.c_str(), sizeof info.pr_fname - 1);
    // The arguments are NUL-separated; the note shows them space-separated.
    std::string arguments = readWholeFile(memoryFolder + "cmdline");
    std::replace(arguments.begin(), arguments.end(), '\0', ' ');
    while (!arguments.empty() && arguments.back() == ' ') {
        arguments.pop_back();
    }
    std::strncpy(info.pr_psargs, arguments.c_str(), sizeof info.pr_psargs - 1);
    return info;
}

elf_prstatus makeThreadStatus(const CoreDumpInput& input, const CoreThreadState& thread)
{
    elf_prstatus status {};
    // Parent, group and session belong to the process, so every thread's note carries the same
    // ones; only the thread id, the registers and the floating-point flag differ.
    const ProcessFacts facts = readProcessFacts(input.pid);
    // Every thread shows the signal the process is dumped for, as the kernel's cores do.
    status.pr_info.si_signo = input.faultInfo.si_signo;
    status.pr_info.si_code = input.faultInfo.si_code;
    status.pr_info.si_errno = input.faultInfo.si_errno;
    status.pr_cursig = static_cast<short>(input.faultInfo.si_signo);
    status.pr_pid = thread.tid;
    status.pr_ppid = facts.parent;
    status.pr_pgrp = facts.group;
    status.pr_sid = facts.session;
    // The two types are declared separately but share the x86-64 register order; the size check
    // guards the raw copy.
    static_assert(sizeof status.pr_reg == sizeof thread.registers);
    std::memcpy(&status.pr_reg, &thread.registers, sizeof status.pr_reg);
    // Tells the reader whether a floating-point note belongs to this thread; writeCoreFile appends
    // one under the same condition.
    status.pr_fpvalid = thread.hasFloatingPoint ? 1 : 0;
    return status;
}

// NT_FILE: count, page size, (start, end, offset in pages) per file mapping, then the names.
std::string makeFileNote(const std::vector<Mapping>& mappings)
{
    std::vector<const Mapping*> files;
    for (const Mapping& mapping : mappings) {
        // Only real files have a path with a leading "/"; names such as "[heap]" and "[stack]" do
        // not.
        if (!mapping.path.empty() && mapping.path.front() == '/') {
            files.push_back(&mapping);
        }
    }
    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::string note;
    auto put
        = [&note](std::uint64_t value) { note.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(files.size());
    put(pageSize);
    for (const Mapping* file : files) {
        put(file->start);
        put(file->end);
        // The offset is stored in units of the page size written above: 0x3000 with 4096-byte
        // pages becomes 3.
        put(file->fileOffset / pageSize);
    }
    // Names carry no index, so they must follow in the same order as the ranges.
    for (const Mapping* file : files) {
        note.append(file->path);
        note.push_back('\0');
    }
    return note;
}

// pwrite may store less than asked, so the loop goes on from where it stopped and repeats an
// interrupted call. On failure errno is left for the caller to read.
bool writeAll(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// Copies one mapping; a chunk that cannot be read whole is read page by page,
// and an unreadable page is left as a hole.
bool copyMapping(int memory, int out, const Mapping& mapping, std::vector<char>& buffer)
{
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::uint64_t at = mapping.start; at < mapping.end;) {
        // The last chunk is whatever remains: a mapping of 2.5 MiB is copied as 1, 1 and 0.5 MiB.
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, mapping.end - at));
        // In the mem file the offset is the address in the process, so no translation is needed.
        const ssize_t got = pread(memory, buffer.data(), want, static_cast<off_t>(at));
        if (got == static_cast<ssize_t>(want)) {
            // Zeros stay a hole, as untouched memory does in the kernel's cores.
            const bool zeros = std::all_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(want),
                [](char byte) { return byte == 0; });
            if (!zeros && !writeAll(out, buffer.data(), want, mapping.dataOffset + (at - mapping.start))) {
                return false;
            }
        } else {
            for (std::size_t page = 0; page < want; page += pageSize) {
                const std::size_t size = std::min(pageSize, want - page);
                // A failed read just skips the page, while a failed write ends the copy. Since
                // only writes can make this function return false, the caller's errno comes from
                // the write.
                if (pread(memory, buffer.data(), size, static_cast<off_t>(at + page))
                        == static_cast<ssize_t>(size)
                    && !writeAll(
                        out, buffer.data(), size, mapping.dataOffset + (at - mapping.start) + page)) {
                    return false;
                }
            }
        }
        // Advances by the amount asked for, not the amount read, so an unreadable stretch cannot
        // stall the loop or shift later bytes.
        at += want;
    }
    return true;
}

} // namespace

bool writeCoreFile(const std::string& path, const CoreDumpInput& input, int& error)
{
    error = 0;
    // The memory is read through the faulting thread: a main thread that has
    // left already shows none.
    const std::string memoryFolder = "/proc/" + std::to_string(input.pid) + "/task/"
        + std::to_string(input.threads.empty() ? input.pid : input.threads.front().tid) + "/";
    std::vector<Mapping> mappings = readMappings(memoryFolder);
    if (mappings.empty()) {
        // The stream reports no dependable errno, so a missing or empty mapping list is reported
        // as a process that is gone.
        error = ESRCH;
        return false;
    }

    std::string notes;
    const elf_prpsinfo processInfo = makeProcessInfo(input.pid, memoryFolder);
    const std::string auxv = readWholeFile(memoryFolder + "auxv");
    const std::string files = makeFileNote(mappings);
    for (std::size_t i = 0; i < input.threads.size(); ++i) {
        const CoreThreadState& thread = input.threads[i];
        const elf_prstatus status = makeThreadStatus(input, thread);
        // A thread's notes start with its status, and readers assign the register notes that
        // follow to that thread, so this one must come first.
        appendNote(notes, NT_PRSTATUS, &status, sizeof status);
        if (i == 0) {
            // The process notes follow the first (faulting) thread's status, as in the kernel's cores.
            appendNote(notes, NT_PRPSINFO, &processInfo, sizeof processInfo);
            appendNote(notes, NT_SIGINFO, &input.faultInfo, sizeof input.faultInfo);
            appendNote(notes, NT_AUXV, auxv.data(), auxv.size());
            appendNote(notes, NT_FILE, files.data(), files.size());
        }
        if (thread.hasFloatingPoint) {
            appendNote(notes, NT_FPREGSET, &thread.floatingPoint, sizeof thread.floatingPoint);
        }
    }

    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // One header for the notes and one for each mapping.
    const std::size_t headerCount = 1 + mappings.size();
    const std::uint64_t notesOffset = sizeof(Elf64_Ehdr) + headerCount * sizeof(Elf64_Phdr);
    // Rounds up to a whole page, which needs a page size that is a power of two. With 3 mappings
    // the notes start at 64 + 4 * 56 = 288; 1000 bytes of notes end at 1288, and the contents
    // begin at 4096.
    std::uint64_t offset = (notesOffset + notes.size() + pageSize - 1) & ~(pageSize - 1);
    for (Mapping& mapping : mappings) {
        mapping.dumped = mapping.readable && !mapping.doNotDump && mapping.residentKb > 0;
        // A mapping without contents still gets an offset but does not advance it, so the next one
        // shares it. After the loop, offset is the full size of the file.
        mapping.dataOffset = offset;
        if (mapping.dumped) {
            offset += mapping.end - mapping.start;
        }
    }

    Elf64_Ehdr header {};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_NONE;
    header.e_type = ET_CORE;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    // The program headers follow the ELF header directly; the write below depends on this.
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    // Past 0xffff headers the real count moves to the first section header; no
    // process worth dumping here has that many mappings, so they are cut there.
    header.e_phnum = static_cast<Elf64_Half>(std::min<std::size_t>(headerCount, PN_XNUM - 1));

    std::vector<Elf64_Phdr> programHeaders;
    Elf64_Phdr noteHeader {};
    noteHeader.p_type = PT_NOTE;
    noteHeader.p_offset = notesOffset;
    noteHeader.p_filesz = notes.size();
    // Matches the padding appendNote applies.
    noteHeader.p_align = 4;
    programHeaders.push_back(noteHeader);
    for (const Mapping& mapping : mappings) {
        // Stops at the count the header announces. From here on, program header i describes
        // mapping i - 1, because entry 0 is the notes.
        if (programHeaders.size() >= header.e_phnum) {
            break;
        }
        Elf64_Phdr load {};
        load.p_type = PT_LOAD;
        load.p_offset = mapping.dataOffset;
        load.p_vaddr = mapping.start;
        load.p_memsz = mapping.end - mapping.start;
        // A file size of 0 beside a non-zero memory size tells the reader that the range existed
        // but its bytes are not stored here.
        load.p_filesz = mapping.dumped ? load.p_memsz : 0;
        load.p_flags
            = (mapping.readable ? PF_R : 0) | (mapping.writable ? PF_W : 0) | (mapping.executable ? PF_X : 0);
        load.p_align = pageSize;
        programHeaders.push_back(load);
    }

    // O_EXCL refuses an existing name, so an older dump has to go first. Creating the file anew
    // also matters for the mode, which open applies only to a file it creates.
    unlink(path.c_str());
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        error = errno;
        return false;
    }
    const int memory = open((memoryFolder + "mem").c_str(), O_RDONLY | O_CLOEXEC);
    // The chain stops at the first failure, so errno below still belongs to the call that failed.
    bool written = memory >= 0 && writeAll(out, &header, sizeof header, 0)
        && writeAll(out, programHeaders.data(), programHeaders.size() * sizeof(Elf64_Phdr), sizeof header)
        && writeAll(out, notes.data(), notes.size(), notesOffset);
    if (!written && error == 0) {
        error = errno;
    }
    std::vector<char> buffer(kChunkBytes);
    // Starts at 1 to pass over the notes entry, and covers only mappings that received a program
    // header.
    for (std::size_t i = 1; written && i < programHeaders.size(); ++i) {
        const Mapping& mapping = mappings[i - 1];
        if (mapping.dumped && !copyMapping(memory, out, mapping, buffer)) {
            error = errno;
            written = false;
        }
    }
    // Holes at the end (unreadable last pages) still count towards the size.
    if (written && ftruncate(out, static_cast<off_t>(offset)) != 0) {
        error = errno;
        written = false;
    }
    if (memory >= 0) {
        close(memory);
    }
    // close can report a write error that was held back; it counts only if nothing failed before,
    // so the first error is the one returned.
    if (close(out) != 0 && written) {
        error = errno;
        written = false;
    }
    return written;
}

} // namespace launcher
