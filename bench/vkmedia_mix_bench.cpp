// CPU time per second of audio, as a ratio to real time (0.01 = one per cent
// of one core). Process CPU time from getrusage, so the driver thread and
// every engine thread count; in the engine case the benchmark's own thread
// plays the memory device (the system mixer's part, summing 20 streams), and
// engine_cpu_s_per_audio_s leaves that thread out: that is the figure the
// targets are judged by, as that thread stands for the system's audio mixer,
// not for work of the engine.
//   MixAndOutput: the mixer and the output only: 20 voices of 16-bit stereo
//     panned, converted and summed by the device, driven as fast as it goes.
//   Engine/20/1: the whole engine at real time: 20 looping WAV sounds through the
//     gain chain, mixer threads, output and a memory device played by the clock.
//     Target at most 0.02. Baseline (engine threads): 0.010 to 0.031, about
//     0.019 as a rule (0.015 to 0.027 side by side at load averages 0.5 to
//     12), the engine whose driver refilled every stream every period, whose
//     waiting voices went along with one that ran low only with two free
//     entries, whose mixer threads each posted a work pass of their own and
//     freed the mixed blocks all at once (wake-ups a second: driver about
//     130, mixer threads 90 to 115, task threads 50, work thread 20, in 8
//     passes); 0.021 to 0.034 before that, with the driver woken every period
//     for every stream, mixer threads woken for every fourth window and voices
//     running low one by one (0.032 to 0.048 with the device thread; 0.2 to
//     0.36 before mixers and the work pass waited on conditions).
//   Engine/0/0: the same engine with nothing playing. Target under 0.005;
//     baseline 0.0045 to 0.006 (the driver still filled 20 silent streams each
//     period).
//   Engine/20/0: nothing playing either, but 20 sounds made and waiting for a
//     play, as a game keeps its effects. Target under 0.005; baseline 0.012
//     to 0.013 (the driver as above, and a work pass every 10 ms to see
//     whether anyone still held the waiting sounds).
// passes_per_s counts the work thread's passes. CPU time is counted in whole
// ticks of the process and of the thread, so an idle engine can read a hair
// below zero.

#include "platform/EndpointFactory.h"
#include "platform/MemoryEndpoint.h"
#include "sound/SoundMixer.h"
#include "sound/WorkSignal.h"
#include "vkmedia/SoundManager.h"
#include "vkmedia/SoundResourceProviderMemory.h"

#include "OggVorbisFixture.h"
#include "content/WavWriter.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

using namespace vk;
constexpr int kRate = 44100;
constexpr int kPeriod = 441;
constexpr int kVoices = 20;

constexpr double kEngineBaseline = 0.019; // the usual figure of 0.010 to 0.031
constexpr double kIdleBaseline = 0.005; // the middle of 0.0045 to 0.006
constexpr double kWaitingBaseline = 0.0125; // the middle of 0.012 to 0.013

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

void BM_MixAndOutput(benchmark::State& state)
{
    auto endpoint = std::make_shared<platform::MemoryEndpoint>();
    platform::EndpointFactory::use(endpoint);
    {
        sound::SoundMixer mixer;
        while (mixer.initialize(kRate) == 0) { }
        const auto tone = vktest::sineWave(kPeriod, 2, kRate, 440.0, 8000.0);
        auto block = sound::WaveBuffer::create(kPeriod * 2);
        std::copy(tone.begin(), tone.end(), block->samples());
        int voices[kVoices];
        for (int v = 0; v < kVoices; ++v)
            voices[v] = mixer.allocVoice(kRate);

        std::int64_t frames = 0;
        const double cpuBefore = processCpuSeconds();
        for (auto _ : state) {
            for (int v = 0; v < kVoices; ++v) {
                mixer.pushBlock(voices[v], kPeriod * 2, 2, (v - 10) / 10.0f, block);
                mixer.mixVoice(voices[v]);
            }
            endpoint->advance(kPeriod);
            endpoint->takeCaptured();
            frames += kPeriod;
        }
        const double cpu = processCpuSeconds() - cpuBefore;
        const double audio = static_cast<double>(frames) / kRate;
        state.counters["cpu_s_per_audio_s"] = cpu / audio;
        state.counters["voices"] = kVoices;
    }
    platform::EndpointFactory::use(nullptr);
}
BENCHMARK(BM_MixAndOutput)->MinTime(2.0);

void BM_Engine(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const bool play = state.range(1) != 0;
    auto endpoint = std::make_shared<platform::MemoryEndpoint>();
    platform::EndpointFactory::use(endpoint);
    sound::SoundManager::createInstance(nullptr, -1);
    sound::SoundManager* manager = sound::SoundManager::getInstance();
    while (manager->doInitialize(kRate) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto wav = content::writeWavPcm(vktest::sineWave(kRate, 2, kRate, 330.0, 6000.0), 2, kRate);
    std::vector<std::shared_ptr<sound::SoundObject>> objects;
    for (int v = 0; v < voices; ++v) {
        auto copy = wav;
        objects.push_back(manager->create(std::make_shared<sound::SoundResourceProviderMemory>(
                                              copy.data(), static_cast<int>(copy.size()), true),
            sound::kSoundCategoryMusic));
        if (play)
            objects.back()->play(sound::SoundPlayInfo { sound::SoundPlayInfo::kLoop, 0, 0, 0 });
    }
    // Let every sound reach its voice before measuring.
    for (int i = 0; i < 100; ++i) {
        endpoint->advance(kPeriod);
        endpoint->takeCaptured();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    double cpu = 0, device = 0, audio = 0;
    const auto passesBefore = sound::WorkSignal::instance().passes();
    for (auto _ : state) {
        // One second of audio, played by the clock a period at a time.
        const double before = processCpuSeconds();
        const double deviceBefore = cpuSeconds(RUSAGE_THREAD);
        const auto start = std::chrono::steady_clock::now();
        for (int p = 1; p <= kRate / kPeriod; ++p) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * p));
            endpoint->advance(kPeriod);
            endpoint->takeCaptured();
        }
        cpu += processCpuSeconds() - before;
        device += cpuSeconds(RUSAGE_THREAD) - deviceBefore;
        audio += 1.0;
    }
    int playing = 0;
    for (auto& o : objects)
        playing += o->isPlaying() ? 1 : 0;
    state.counters["cpu_s_per_audio_s"] = cpu / audio;
    state.counters["engine_cpu_s_per_audio_s"] = (cpu - device) / audio;
    state.counters["baseline"] = play ? kEngineBaseline : voices > 0 ? kWaitingBaseline : kIdleBaseline;
    state.counters["target"] = play ? 0.02 : 0.005;
    state.counters["voices"] = playing;
    state.counters["passes_per_s"]
        = static_cast<double>(sound::WorkSignal::instance().passes() - passesBefore) / audio;

    objects.clear();
    while (manager->doTerminate() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sound::SoundManager::releaseInstance();
    platform::EndpointFactory::use(nullptr);
}
BENCHMARK(BM_Engine)
    ->Args({ kVoices, 1 })
    ->Args({ 0, 0 })
    ->Args({ kVoices, 0 })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
