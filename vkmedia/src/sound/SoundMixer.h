#pragma once

// The mixer: the mix settings (category, master and layer volumes and
// speeds, the audible-layer mask, silent, legacy and ducking state) and the 20
// voices. Sound objects queue gain-applied blocks on their voice; the
// "vkmedia_mix" threads pan them into the voice's output buffer and hand that
// to the voice's output stream, one stream per voice.
//   settings: written by the sound manager's setters, read anywhere (atomics)
//   voice operations: any thread, under the voice's mutex
//   runThread: the mixer threads, started and joined by the sound engine
// A mixer thread with nothing it can hand over sleeps until a block is queued
// on one of its voices, the output has room again for a hand-over it refused
// (its ring has played down to kLowStreamEntries, or another voice's has and
// its own has room for kTopUpEntries, or the streams re-opened), or it is
// stopped; a wait for room also ends at the hand-over deadline, so a device
// that stops part-way down a ring leaves no voice stalled. The work thread is
// posted when a voice runs low on queued blocks or drains (by the last mixer
// thread to go back to sleep, so that threads woken together bring one work
// pass), or is given back.

#include "sound/SoundVoice.h"
#include "sound/SoundWaveOutput.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace vk::sound {

class SoundMixer {
public:
    static constexpr int kVoiceCount = 20;
    static constexpr int kCategoryCount = 8;
    static constexpr int kLayerCount = 64;
    // The drain window of one pass: a hand-over never exceeds 4096 values.
    static constexpr int kWindowBytes = 8192;
    // Queued blocks at or below which the mixer asks the work pass for more.
    static constexpr int kLowBlocks = 3;
    // Entries left in an output stream's ring at or below which a refused
    // hand-over is tried again: one wake-up then hands over several windows.
    static constexpr int kLowStreamEntries = 1;
    // Free entries from which a waiting hand-over goes through beside another
    // voice's that has run low.
    static constexpr int kTopUpEntries = 1;

    // How long a mixer thread whose hand-over was refused waits for the fill
    // that makes room before it tries again: beyond the time a full output
    // ring of 44100 Hz windows takes to play down to kLowStreamEntries (about
    // 0.3 s), so that the fills decide while a device plays; a retry at a
    // lower rate only hands over early into the room there is.
    static constexpr std::chrono::milliseconds kHandOverDeadline { 500 };

    static SoundMixer* createInstance();
    static SoundMixer* getInstance();
    static void releaseInstance();

    SoundMixer();
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // Polled: 0 in progress; then 1, or the output's negative error.
    int initialize(int rate);
    // Polled: 0 in progress, 1 done (mixer threads gone, output stopped, voices freed).
    int terminate();

    int allocVoice(int rate);
    void releaseVoice(int voice);
    // 1 queued, 0 ring full, -1 count not positive (or no buffer), -2 no such voice.
    int pushBlock(int voice, int count, int channels, float pan, std::shared_ptr<WaveBuffer> buffer);
    void flushVoice(int voice);
    bool isVoiceIdle(int voice);
    int getPlayedSamples(int voice);
    // 16-bit values accepted since the voice was handed out.
    std::int64_t getQueuedSamples(int voice);
    int getVoiceSourceRate(int voice);
    void clearVoiceQueue(int voice);
    int voiceCount() const { return m_voiceCount.load(std::memory_order_acquire); }

    // Starts n "vkmedia_mix" threads (at least 1); thread k mixes the voices
    // whose index modulo n is k. terminate stops and joins them.
    void startThreads(int n);
    int threadCount() const { return static_cast<int>(m_threads.size()); }
    // One pass over one voice; true when a hand-over was accepted.
    bool mixVoice(int voice);
    int runningThreads() const { return m_running.load(); }
    // Sets the deadline of a refused hand-over's wait (kHandOverDeadline until then).
    void setHandOverDeadline(std::chrono::milliseconds deadline);

    SoundWaveOutput& output() { return *m_output; }

    // Settings.
    std::array<std::atomic<float>, kCategoryCount> categoryVolume;
    std::atomic<float> masterVolume { 1.0f };
    std::array<std::atomic<float>, kCategoryCount> categorySpeed;
    std::array<std::atomic<float>, kLayerCount> layerVolume;
    std::array<std::atomic<float>, kLayerCount> layerSpeed;
    std::atomic<float> speedUnaffectedTime { 0.0f };
    std::atomic<std::int32_t> silent { 0 };
    std::atomic<std::int32_t> legacy { 0 };
    std::atomic<std::uint64_t> audibleLayers { ~std::uint64_t(0) };
    std::atomic<std::int32_t> ducking { 0 };
    std::atomic<float> duckTarget { 1.0f };
    std::atomic<float> duckFactor { 1.0f };

    bool isLayerAudible(int layer) const;
    void setLayerAudible(int layer, bool audible);

private:
    // Where one mixer thread sleeps: a count of the changes that may give it work.
    struct MixWake {
        std::mutex mutex;
        std::condition_variable changed;
        std::uint64_t sequence = 0;
    };

    void runThread(int k, int n);
    // mixVoice that leaves the work pass to the caller: wantsWork is set
    // when the voice ran low or drained.
    bool mixVoice(int voice, bool& wantsWork);
    // Wakes the thread that serves the voice, while threads run.
    void wakeVoiceThread(int voice);
    void wakeAllThreads();
    void wake(MixWake& wake);
    // The driver filled the streams of filled (bits): hand-overs they refused may go through now.
    void onStreamsFilled(std::uint32_t filled, const SoundWaveOutput::FillResults& results);
    SoundVoice* voiceAt(int voice);
    void freeVoices();

    std::unique_ptr<SoundWaveOutput> m_output;
    std::array<SoundVoice, kVoiceCount> m_voices;
    void* m_voiceMemory = nullptr;
    std::atomic<int> m_voiceCount { 0 };
    int m_lastVoice = 0;
    std::mutex m_allocMutex;
    int m_initStep = 0;
    int m_termStep = 0;
    int m_error = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_running { 0 };
    // Mixer threads not sleeping, and whether one of them wants a work pass
    // once the last of them sleeps.
    std::atomic<int> m_awake { 0 };
    std::atomic<bool> m_workWanted { false };
    std::atomic<std::int64_t> m_handOverDeadlineMs { kHandOverDeadline.count() };
    std::vector<std::thread> m_threads;
    // Threads started, 0 while none run: which thread serves a voice.
    std::atomic<int> m_threadTotal { 0 };
    // Thread k sleeps on slot k; threads beyond the voices serve none and share the last.
    std::array<MixWake, kVoiceCount + 1> m_wakes;
    // Set before a hand-over, cleared once one is accepted or a fill made room.
    std::array<std::atomic<bool>, kVoiceCount> m_refused {};
};

} // namespace vk::sound
