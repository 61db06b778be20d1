// The whole program as a player meets it, beside a bare toolkit GL window
// of the same size and display attributes (bench/program/BareGlWindow.cpp),
// both started on the benchmark's X display in the same run, one after the
// other, a few times each. A preloaded probe (bench/program/SwapProbe.c)
// notes each one's buffer swaps; nothing in the program is changed for it.
//
//   startToFirstFrame: seconds from start to the first swap; x_of_bare is the
//     program's over the bare window's (target at most 1.5). libs: shared
//     libraries mapped at the start screen.
//   memoryAtStart: resident MB and threads two seconds after the first swap;
//     over_bare_MB target at most 100.
//   idleFrame: frames per second and the share of one core over four seconds
//     from the fifth second on, against the bare window with and without the
//     sample buffer; targets fps_x_of_bare at least 1.0 (the same rate) and
//     cpu_x_of_bare at most 1.2. The CPU counts every thread of the process
//     (the software GL's own included).
//
// Measured on a shared machine with a load of 25-55 on 15 cores (so each
// figure moves by a tenth from run to run): x_of_bare 1.21-1.42 (0.47-0.68 s
// against 0.36-0.56 s; 1.91 once while another benchmark ran beside it) with
// 159 libraries against 119; 189 MB and 62 threads
// against 144 MB and 34 threads (over_bare_MB 45). idleFrame with the sample
// buffer: the bare window's swap alone takes 12-20 ms here, so neither window
// keeps 60 frames per second (bare 47-57, without the sample buffer 59-60).
// While the frame thread waited for each swap under the frame mutex and
// restarted its period at each late wake-up, fps_x_of_bare was 0.80 (cpu_x
// 0.93); with the swap after the render step, periods ending where they were
// due, the paint waited for no longer than the period leaves and the picture
// drawn texel for pixel without depth test or multisampled rasterising,
// fps_x_of_bare 0.78-0.92 in four runs, 0.90-0.92 in the last three (cpu_x
// 0.94-0.96), and 0.99 as the median of five interleaved starts of each
// (against 0.78 before; CPU per frame 46 ms against the bare window's 37 and
// 53 before). What is left beyond the bare window: the render step waits for
// the offscreen target's drawing before the quad can sample it, and the quad
// over the multisampled window costs about what the bare window's clear does.
// The bare window ran on a repeating 16 ms timer, so on a quiet machine it
// drew 60.2-60.3 frames per second against the program's 60.0 (fps_x 0.996
// with both on time); paced on the same 1/60 s grid, at a load of about 1:
// 60.0 against 60.0, cpu_x_of_bare 1.01.
// The hand counters' tables took 40 ms before main; built by the battle
// screen instead: x_of_bare 1.34-1.51 against 1.52-1.73 in three runs
// interleaved with the former (load 2-10).

#include "program/StopChild.h"
#include "program/SwapProbe.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRuns = 3;

struct Figures {
    double startSeconds = -1.0;
    double residentMb = 0.0;
    int threads = 0;
    int libraries = 0;
    double fps = 0.0;
    double cpuShare = 0.0; // of one core
};

double nowSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string statusField(pid_t pid, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(name.size() + 1);
    return {};
}

int mappedLibraries(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            paths.insert(line.substr(slash));
    }
    return static_cast<int>(paths.size());
}

// User and system seconds the process has run.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Starts `program` with the probe preloaded, a fresh home folder and the
// display of this process; measures as the header says; stops it.
Figures measure(const std::vector<std::string>& command)
{
    Figures figures;
    const fs::path home = fs::temp_directory_path() / ("qv_program_bench_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path probeFile = home / "swaps";
    {
        std::ofstream(probeFile).write(std::string(sizeof(SwapRecord), '\0').data(), sizeof(SwapRecord));
    }
    const int fd = open(probeFile.c_str(), O_RDWR);
    auto* record = static_cast<SwapRecord*>(
        mmap(nullptr, sizeof(SwapRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("HOME=" + home.string());
    environment.push_back("LD_PRELOAD=" QV_SWAP_PROBE_LIBRARY);
    environment.push_back("QV_SWAP_PROBE=" + probeFile.string());
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double started = nowSeconds();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (spawned) {
        const double deadline = started + 30.0;
        while (__atomic_load_n(&record->firstSwapNs, __ATOMIC_ACQUIRE) == 0 && nowSeconds() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const unsigned long long first = __atomic_load_n(&record->firstSwapNs, __ATOMIC_ACQUIRE);
        if (first != 0) {
            const double firstSwap = static_cast<double>(first) * 1e-9;
            figures.startSeconds = firstSwap - started;
            const auto until = [&](double seconds) {
                const double at = firstSwap + seconds - nowSeconds();
                if (at > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(at));
            };
            until(2.0);
            figures.residentMb = std::atof(statusField(pid, "VmRSS").c_str()) / 1024.0;
            figures.threads = std::atoi(statusField(pid, "Threads").c_str());
            figures.libraries = mappedLibraries(pid);
            until(5.0);
            const double t0 = nowSeconds();
            const double cpu0 = cpuSeconds(pid);
            const unsigned long long swaps0 = __atomic_load_n(&record->swaps, __ATOMIC_ACQUIRE);
            until(9.0);
            const double seconds = nowSeconds() - t0;
            figures.cpuShare = (cpuSeconds(pid) - cpu0) / seconds;
            figures.fps
                = static_cast<double>(__atomic_load_n(&record->swaps, __ATOMIC_ACQUIRE) - swaps0) / seconds;
        }
        stopChild(pid);
    }
    munmap(record, sizeof(SwapRecord));
    fs::remove_all(home);
    return figures;
}

struct Runs {
    std::vector<Figures> program;
    std::vector<Figures> bare;
    std::vector<Figures> plain;
};

// Interleaved, so that load on a shared machine falls on all three alike.
const Runs& runs()
{
    static const Runs all = [] {
        Runs r;
        for (int i = 0; i < kRuns; ++i) {
            r.program.push_back(measure({ QV_PROGRAM }));
            r.bare.push_back(measure({ QV_BARE_WINDOW }));
            r.plain.push_back(measure({ QV_BARE_WINDOW, "--plain" }));
        }
        return r;
    }();
    return all;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template<typename Field> double medianOf(const std::vector<Figures>& figures, Field field)
{
    std::vector<double> values;
    for (const Figures& f : figures)
        values.push_back(static_cast<double>(f.*field));
    return median(values);
}

bool allStarted(benchmark::State& state)
{
    for (const auto* list : { &runs().program, &runs().bare, &runs().plain })
        for (const Figures& f : *list)
            if (f.startSeconds < 0) {
                state.SkipWithError("a program drew no frame within 30 s");
                return false;
            }
    return true;
}

void startToFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runs());
    if (!allStarted(state))
        return;
    const double program = medianOf(runs().program, &Figures::startSeconds);
    const double bare = medianOf(runs().bare, &Figures::startSeconds);
    state.counters["program_s"] = program;
    state.counters["bare_s"] = bare;
    state.counters["x_of_bare"] = program / bare;
    state.counters["target"] = 1.5;
    state.counters["program_libs"] = medianOf(runs().program, &Figures::libraries);
    state.counters["bare_libs"] = medianOf(runs().bare, &Figures::libraries);
}

void memoryAtStart(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runs());
    if (!allStarted(state))
        return;
    const double program = medianOf(runs().program, &Figures::residentMb);
    const double bare = medianOf(runs().bare, &Figures::residentMb);
    state.counters["program_MB"] = program;
    state.counters["bare_MB"] = bare;
    state.counters["over_bare_MB"] = program - bare;
    state.counters["target_over_MB"] = 100;
    state.counters["program_threads"] = medianOf(runs().program, &Figures::threads);
    state.counters["bare_threads"] = medianOf(runs().bare, &Figures::threads);
}

void idleFrame(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runs());
    if (!allStarted(state))
        return;
    const double fps = medianOf(runs().program, &Figures::fps);
    const double bareFps = medianOf(runs().bare, &Figures::fps);
    const double cpu = medianOf(runs().program, &Figures::cpuShare);
    const double bareCpu = medianOf(runs().bare, &Figures::cpuShare);
    state.counters["program_fps"] = fps;
    state.counters["bare_fps"] = bareFps;
    state.counters["plain_fps"] = medianOf(runs().plain, &Figures::fps);
    state.counters["program_cpu"] = cpu;
    state.counters["bare_cpu"] = bareCpu;
    state.counters["plain_cpu"] = medianOf(runs().plain, &Figures::cpuShare);
    state.counters["fps_x_of_bare"] = fps / bareFps;
    state.counters["cpu_x_of_bare"] = cpu / bareCpu;
    state.counters["target_fps_x"] = 1.0;
    state.counters["target_cpu_x"] = 1.2;
}

} // namespace

BENCHMARK(startToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(memoryAtStart)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(idleFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
