// Throughput of checking and deciphering a 32 MiB ".bin" payload, beside the
// MD5 digest alone over the same bytes (the part of the check that a
// cipher-free format would still pay). verifyAndDecrypt reports its speed as
// a fraction of md5Only's (x_of_md5): target at least 0.5; one block at a
// time on one thread measured 0.16.
//
// verifyAndDecryptOneCore does the same with the benchmark's thread (and so
// the decipher threads it starts) pinned to one core, beside MD5 pinned the
// same way: target to keep the 0.37 measured. On one core the check is MD5
// (a chain, so one pass on one thread, and it must finish before anything is
// deciphered) followed by the cipher, whose sixteen rounds per block are a
// chain of dependent table reads, about 1.7 times MD5's time.

#include "content/PayloadWriter.h"
#include "engine/crypto/Md5.h"
#include "engine/crypto/PayloadCheck.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr std::size_t kPayloadBytes = 32 << 20;

const std::vector<std::uint8_t>& encodedPayload()
{
    static const std::vector<std::uint8_t> file = [] {
        std::vector<std::uint8_t> plain(kPayloadBytes);
        std::uint32_t x = 0x12345678;
        for (auto& b : plain) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        return content::encodePayload("image_mask_1", plain).value();
    }();
    return file;
}

// Seconds for MD5 alone over the file's payload bytes, best of a few runs.
double measureMd5()
{
    {
        const std::vector<std::uint8_t>& file = encodedPayload();
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            zek::crypto::Md5 md5;
            md5.update(file.data(), file.size() - zek::crypto::kPayloadTrailerBytes);
            auto digest = md5.finish();
            benchmark::DoNotOptimize(digest);
            best = std::min(
                best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }
}

double md5Seconds()
{
    static const double seconds = measureMd5();
    return seconds;
}

// Pins the calling thread (and the threads it starts from now on) to the
// core it runs on; the old mask comes back when the guard ends.
class OneCore {
public:
    OneCore()
    {
        m_pinned = sched_getaffinity(0, sizeof m_old, &m_old) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(std::max(0, sched_getcpu()), &one);
        m_pinned = m_pinned && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_old, &m_old);
    }
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_old {};
    bool m_pinned = false;
};

void verifyAndDecrypt(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = encodedPayload();
    std::vector<std::uint8_t> work;
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        work = file; // deciphering is in place, so every pass starts from the file's bytes
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t length = zek::crypto::verifyAndDecryptPayload("image_mask_1", work);
        best
            = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (length != static_cast<std::int32_t>(kPayloadBytes))
            state.SkipWithError("payload check failed");
        benchmark::DoNotOptimize(work.data());
    }
    // Best pass against the best MD5 pass, so that load on a shared machine counts least.
    state.counters["x_of_md5"] = md5Seconds() / best;
    state.counters["target"] = 0.5;
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void verifyAndDecryptOneCore(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = encodedPayload();
    OneCore core;
    if (!core.pinned()) {
        state.SkipWithError("could not pin the thread to one core");
        return;
    }
    const double md5 = measureMd5();
    std::vector<std::uint8_t> work;
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        work = file;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t length = zek::crypto::verifyAndDecryptPayload("image_mask_1", work);
        best
            = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (length != static_cast<std::int32_t>(kPayloadBytes))
            state.SkipWithError("payload check failed");
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["x_of_md5"] = md5 / best;
    state.counters["target"] = 0.37;
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void md5Only(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = encodedPayload();
    const std::size_t payload = file.size() - zek::crypto::kPayloadTrailerBytes;
    for (auto _ : state) {
        zek::crypto::Md5 md5;
        md5.update(file.data(), payload);
        auto digest = md5.finish();
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

} // namespace

BENCHMARK(verifyAndDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verifyAndDecryptOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(md5Only)->Unit(benchmark::kMillisecond);
