// Throughput of checking and deciphering a 4 MiB ".bin" payload, beside the
// MD5 digest alone over the same bytes (the part of the check that a
// cipher-free format would still pay).

#include "content/PayloadWriter.h"
#include "engine/crypto/Md5.h"
#include "engine/crypto/PayloadCheck.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::size_t kPayloadBytes = 4 << 20;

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

void verifyAndDecrypt(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = encodedPayload();
    std::vector<std::uint8_t> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = file; // deciphering is in place, so every pass starts from the file's bytes
        state.ResumeTiming();
        const std::int32_t length = zek::crypto::verifyAndDecryptPayload("image_mask_1", work);
        if (length != static_cast<std::int32_t>(kPayloadBytes))
            state.SkipWithError("payload check failed");
        benchmark::DoNotOptimize(work.data());
    }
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

BENCHMARK(verifyAndDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(md5Only)->Unit(benchmark::kMillisecond);
