// A stand-in for the game that the launcher's tests run under its debugger.
// It is built without the sanitizers (their leak checker cannot work in a
// traced process) and named after the game, so the launcher finds it the way
// it finds the game. The first argument picks what it does:
//   exit N               ends with exit code N
//   breakpoint           hits a breakpoint instruction, then ends with 0
//   signals              raises SIGUSR1, SIGPIPE and SIGCHLD for its own
//                        handlers; ends with 0 when all three ran, else 4
//   handled-fault        dereferences null under its own SIGSEGV handler,
//                        which jumps back; ends with 0 when it ran, else 5
//   args FILE ARGS...    writes its folder and ARGS, each ended by NUL, to FILE
//   null-worker FILE     writes "pid", "pattern" and "hidden" lines to FILE,
//                        starts an idle thread and a worker that writes its
//                        "worker" line and stores through a null pointer
//   abort | divide | illegal | overflow   the fault of that name
//   threads N            starts and joins N short threads, then ends with 0
//   pause                waits for a signal that ends it
//   leader-exits FILE    the main thread leaves with pthread_exit; a worker
//                        waits until it is a zombie, then stores through null
//   busy-fault FILE      like null-worker, while four threads spin and one
//                        starts and joins short threads without pause

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile sig_atomic_t g_usr1 = 0;
volatile sig_atomic_t g_pipe = 0;
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_segv = 0;
sigjmp_buf g_recover;

struct Record {
    long a, b, c, d;
};

void appendLine(const char* path, const std::string& line)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        const std::string text = line + "\n";
        if (write(fd, text.data(), text.size()) < 0) {
            std::perror("write");
        }
        close(fd);
    }
}

void* mapPattern(const char* pattern, bool hidden)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* area = mmap(nullptr, static_cast<std::size_t>(page) * 4, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
        std::exit(20);
    }
    for (long at = 0; at + static_cast<long>(std::strlen(pattern)) < page * 4; at += 64) {
        std::memcpy(static_cast<char*>(area) + at, pattern, std::strlen(pattern));
    }
    if (hidden) {
        madvise(area, static_cast<std::size_t>(page) * 4, MADV_DONTDUMP);
    }
    return area;
}

int runNullWorker(const char* file)
{
    void* pattern = mapPattern("QUORVANE-CORE-PATTERN", false);
    void* hidden = mapPattern("QUORVANE-HIDDEN-AREA", true);
    appendLine(file, "pid " + std::to_string(getpid()));
    appendLine(file, "pattern " + std::to_string(reinterpret_cast<unsigned long>(pattern)));
    appendLine(file, "hidden " + std::to_string(reinterpret_cast<unsigned long>(hidden)));
    int blocker[2];
    if (pipe(blocker) != 0) {
        return 21;
    }
    std::thread idle([&blocker] {
        char byte;
        // Never written: the thread waits until the process ends.
        [[maybe_unused]] ssize_t got = read(blocker[0], &byte, 1);
    });
    std::thread worker([file] {
        appendLine(file, "worker " + std::to_string(syscall(SYS_gettid)));
        Record* volatile record = nullptr;
        record->d = 1;
    });
    worker.join();
    idle.join();
    return 0;
}

// The worker faults while other threads run and new ones start, so the
// debugger has to stop threads that are busy and threads still being made.
int runBusyFault(const char* file)
{
    appendLine(file, "pid " + std::to_string(getpid()));
    std::atomic<bool> started { false };
    std::vector<std::thread> spinners;
    for (int i = 0; i < 4; ++i) {
        spinners.emplace_back([&started] {
            started = true;
            for (;;) {
                __asm__ volatile("");
            }
        });
    }
    std::thread spawner([] {
        for (;;) {
            std::thread([] {}).join();
        }
    });
    while (!started) { }
    std::thread worker([file] {
        appendLine(file, "worker " + std::to_string(syscall(SYS_gettid)));
        Record* volatile record = nullptr;
        record->d = 1;
    });
    worker.join();
    return 0;
}

char leaderState(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", pid, pid);
    FILE* file = std::fopen(path, "r");
    char text[512] = {};
    if (file != nullptr) {
        [[maybe_unused]] std::size_t got = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
    }
    const char* close = std::strrchr(text, ')');
    return close != nullptr && close[1] != '\0' ? close[2] : '?';
}

int runLeaderExits(const char* file)
{
    appendLine(file, "pid " + std::to_string(getpid()));
    const pid_t pid = getpid();
    std::thread([file, pid] {
        while (leaderState(pid) != 'Z') {
            sched_yield();
        }
        appendLine(file, "worker " + std::to_string(syscall(SYS_gettid)));
        Record* volatile record = nullptr;
        record->d = 1;
    }).detach();
    pthread_exit(nullptr);
}

// Never reached: the recursion runs until the stack is gone.
volatile int g_deepestDepth = -1;

int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == g_deepestDepth) {
        return 0;
    }
    return recurse(depth + 1) + frame[0];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc > 2) {
        return std::atoi(argv[2]);
    }
    if (mode == "breakpoint") {
        __asm__ volatile("int3");
        return 0;
    }
    if (mode == "signals") {
        std::signal(SIGUSR1, [](int) { g_usr1 = 1; });
        std::signal(SIGPIPE, [](int) { g_pipe = 1; });
        std::signal(SIGCHLD, [](int) { g_child = 1; });
        std::raise(SIGUSR1);
        int ends[2];
        if (pipe(ends) == 0) {
            close(ends[0]);
            const char byte = 0;
            [[maybe_unused]] ssize_t written = write(ends[1], &byte, 1);
        }
        const pid_t child = fork();
        if (child == 0) {
            _exit(0);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) { }
        return g_usr1 && g_pipe && g_child ? 0 : 4;
    }
    if (mode == "handled-fault") {
        struct sigaction action { };
        action.sa_handler = [](int) {
            g_segv = 1;
            siglongjmp(g_recover, 1);
        };
        sigaction(SIGSEGV, &action, nullptr);
        if (sigsetjmp(g_recover, 1) == 0) {
            Record* volatile record = nullptr;
            record->a = 1;
        }
        return g_segv ? 0 : 5;
    }
    if (mode == "args" && argc > 2) {
        char folder[4096];
        std::string text = getcwd(folder, sizeof folder) ? folder : "";
        text.push_back('\0');
        for (int i = 3; i < argc; ++i) {
            text.append(argv[i]);
            text.push_back('\0');
        }
        FILE* out = std::fopen(argv[2], "wb");
        if (out == nullptr) {
            return 22;
        }
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        return 0;
    }
    if (mode == "null-worker" && argc > 2) {
        return runNullWorker(argv[2]);
    }
    if (mode == "busy-fault" && argc > 2) {
        return runBusyFault(argv[2]);
    }
    if (mode == "leader-exits" && argc > 2) {
        return runLeaderExits(argv[2]);
    }
    if (mode == "abort") {
        std::abort();
    }
    if (mode == "divide") {
        volatile int zero = 0;
        return 10 / zero;
    }
    if (mode == "illegal") {
        __asm__ volatile("ud2");
        return 0;
    }
    if (mode == "overflow") {
        return recurse(0);
    }
    if (mode == "threads" && argc > 2) {
        std::vector<std::thread> threads;
        for (int i = 0; i < std::atoi(argv[2]); ++i) {
            threads.emplace_back([] {});
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        return 0;
    }
    if (mode == "pause") {
        for (;;) {
            pause();
        }
    }
    return 64;
}
