#pragma once

// The sound engine behind SoundManager: the list of live sound objects (at
// most 256) and the "vkmedia_work" thread that advances them through the task
// pool; it owns the engine's threads from construction to termination and
// drives the polled start-up and shut-down.
// Passes come about once a millisecond while something moves (an object
// between waits, a fade, the duck factor); while every object waits, the work
// thread sleeps until a post (WorkSignal) or the nearest end of a delay, tail,
// linger or drain wait. Objects whose end depends on the caller letting go
// (loops by loop points, sounds waiting for play) are looked at when the
// caller's last handle goes (it posts), and every kHolderPollMs besides, in
// case a handle could not be made. Time-based work (object clocks, fades, the duck factor)
// moves by the time between passes, so fewer passes change nothing heard.
//   caller's thread: create/release, the polled steps, reset, status
//   work thread: the pass (clocks, voice limit, ducking, updates, removal)

#include "sound/util/ISoundTaskExecutable.h"
#include "vkmedia/ISoundResourceProvider.h"
#include "vkmedia/SoundCategory.h"
#include "vkmedia/SoundObject.h"
#include "vkmedia/SoundStatus.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vk::sound {

class SoundManagerBase {
public:
    static constexpr int kMaxObjects = 256;
    // One-shot sounds that may play at once; one more fades out the oldest.
    static constexpr int kVoiceLimit = 8;
    // How long reset waits for voices for the objects that held one.
    static constexpr int kResetVoiceRetries = 50;
    // How long SoundManager::reset waits for the work thread to run the reset.
    static constexpr int kResetWaitMs = 5000;
    // The pace of passes while something moves.
    static constexpr int kPassMs = 1;
    // How often the list is checked for objects nobody holds any more,
    // besides the post of each handle that goes.
    static constexpr int kHolderPollMs = 1000;
    // The duck factor moves 0.01 a millisecond.
    static constexpr float kDuckPerSecond = 10.0f;

    explicit SoundManagerBase(std::shared_ptr<ISoundResourceProvider> provider);
    virtual ~SoundManagerBase();
    SoundManagerBase(const SoundManagerBase&) = delete;
    SoundManagerBase& operator=(const SoundManagerBase&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    int doInitialize(int rate);
    int doTerminate();

    std::shared_ptr<SoundObject> create(const SoundResourceId& id, SoundCategory category);
    std::shared_ptr<SoundObject> create(
        std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category);
    void pause(bool on);
    // Asks the work thread to restart the mixer and output; waits (bounded) until it has.
    void reset();
    void setDuckLevel(float level) { m_duckLevel.store(level); }
    float duckLevel() const { return m_duckLevel.load(); }
    float engineClock() const { return m_clock.load(); }

    int getStatus(SoundStatus* out, int count);
    void dump();
    int objectCount();
    bool workThreadRunning() const { return m_workRunning.load(); }
    int initializationCount() const { return m_count; }

private:
    std::shared_ptr<SoundObject> list(std::shared_ptr<SoundObject> object);
    // What a pass leaves for the next one.
    struct PassPlan {
        bool soon = false; // the next pass at the kPassMs pace
        float dueIn = 0.0f; // else seconds until an object's next timed work (infinity: none)
        bool watchHolders = false; // objects that end once the caller lets go
    };

    void runWork();
    // updates false: only the clocks, the duck factor and the holder checks
    // (nothing was posted and no deadline has come).
    PassPlan pass(float dt, bool updates);
    void applyVoiceLimit(int count);
    void runReset();
    void stopThreads();

    int m_step = 0;
    int m_count = 0;
    std::vector<std::shared_ptr<SoundObject>> m_objects;
    std::mutex m_objectMutex;
    std::atomic<bool> m_paused { false };
    std::atomic<bool> m_resetRequest { false };
    std::atomic<bool> m_stopRequest { false };
    std::atomic<bool> m_workRunning { true };
    int m_rate = 0;
    int m_mixThreads = 1;
    std::atomic<float> m_duckLevel { 1.0f };
    std::atomic<float> m_clock { 0.0f };
    std::array<std::shared_ptr<SoundObject>, kMaxObjects> m_snapshot;
    std::array<util::SoundTaskItem, kMaxObjects> m_items {};
    std::thread m_work;
};

} // namespace vk::sound
