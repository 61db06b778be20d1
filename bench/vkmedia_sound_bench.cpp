// Sound engine throughput: decoding (seconds of audio per CPU second) for Ogg
// Vorbis and IMA ADPCM, and the per-block resampler and time-stretch.

#include "sound/Resample.h"
#include "sound/TimeStretch.h"
#include "sound/decoder/SoundDecoderOgg.h"
#include "sound/decoder/SoundDecoderWav.h"

#include "OggVorbisFixture.h"
#include "content/WavWriter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vk::sound;

constexpr int kRate = 44100;
constexpr int kSeconds = 10;

// A tone with a slow sweep, so the encoders have something to code.
const std::vector<std::int16_t>& music()
{
    // Built on the first call and kept for the whole process, so the synthesis runs once, outside
    // the timed loops, and every benchmark works on the same samples.
    static const std::vector<std::int16_t> samples = [] {
        auto out = vktest::sineWave(kRate * kSeconds, 2, kRate, 330.0, 9000.0);
        const auto upper = vktest::sineWave(kRate * kSeconds, 2, kRate, 1250.0, 3000.0);
        // The two tones are added value by value. The loop runs over the length of out, so upper
        // must be at least as long, which the equal length arguments see to.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::int16_t>(out[i] + upper[i]);
        return out;
    }();
    return samples;
}

// Each pass makes a new decoder and opens the file again, so set-up is part of the measured time.
void decodeWhole(benchmark::State& state, const std::vector<std::uint8_t>& file, bool ogg)
{
    std::int64_t values = 0;
    for (auto _ : state) {
        std::unique_ptr<decoder::ISoundDecoder> d;
        if (ogg)
            d.reset(new decoder::SoundDecoderOgg());
        else
            d.reset(new decoder::SoundDecoderWav());
        // A result of zero or less counts as failure. The return leaves before the counter is set,
        // so a failed run reports no speed.
        if (d->open(file.data(), static_cast<int>(file.size())) <= 0) {
            state.SkipWithError("open failed");
            return;
        }
        decoder::SoundBlock block;
        while (d->decode(block) > 0)
            values += block.sampleCount;
        benchmark::DoNotOptimize(block.buffer);
    }
    // Dividing by 2 channels and by the rate turns values into seconds: 882000 values / 2 / 44100
    // = 10 s. The sum covers all passes, which is why it is a plain rate over the total CPU time.
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(static_cast<double>(values) / 2 / kRate,
                                                             benchmark::Counter::kIsRate);
}

void BM_DecodeVorbis(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the encoding is then done only once.
    static const auto file = vktest::encodeOggVorbis(music(), 2, kRate, 0.4f);
    decodeWhole(state, file, true);
}
BENCHMARK(BM_DecodeVorbis)->Unit(benchmark::kMillisecond);

void BM_DecodeImaAdpcm(benchmark::State& state)
{
    static const auto file = content::writeWavImaAdpcm(music(), 2, kRate, 2048);
    decodeWhole(state, file, false);
}
BENCHMARK(BM_DecodeImaAdpcm)->Unit(benchmark::kMillisecond);

void BM_DecodePcm(benchmark::State& state)
{
    static const auto file = content::writeWavPcm(music(), 2, kRate);
    decodeWhole(state, file, false);
}
BENCHMARK(BM_DecodePcm)->Unit(benchmark::kMillisecond);

// One 4096-value stereo block, as the output converts it before each write.
void BM_Resample(benchmark::State& state)
{
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    std::vector<std::int16_t> block(music().begin(), music().begin() + 4096);
    // Ten times the input, which leaves ample room: 22050 to 48000 Hz turns 4096 values into about
    // 8917.
    std::vector<std::int16_t> out(40960);
    for (auto _ : state)
        benchmark::DoNotOptimize(resample(block.data(), 4096, from, to, out.data(), 40960));
    // 4096 values are 2048 stereo frames, so one call at 22050 Hz covers about 0.093 s of input.
    // The flag multiplies this per-call figure by the iteration count.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(2048.0 / from, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Resample)->Args({44100, 48000})->Args({22050, 48000})->Args({48000, 44100});

void BM_TimeStretch(benchmark::State& state)
{
    // Benchmark arguments are integers, so the speed is passed in percent: 20 means 0.2 and 500
    // means 5.0.
    const float speed = static_cast<float>(state.range(0)) / 100.0f;
    std::vector<std::int16_t> block(music().begin(), music().begin() + 4096);
    std::vector<std::int16_t> out(40960);
    for (auto _ : state)
        benchmark::DoNotOptimize(timeStretch(out.data(), 40960, block.data(), speed, 4096, 1));
    // Counts the input audio, about 0.046 s per call, whatever the speed, so the figures of the
    // four speeds can be compared.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(2048.0 / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TimeStretch)->Arg(20)->Arg(80)->Arg(125)->Arg(500);

} // namespace
