#pragma once

// The sound engine behind SoundManager: the list of live sound objects (at
// most 256) and the "vkmedia_work" thread that advances them about once a
// millisecond through the task pool; it owns the engine's threads from
// construction to termination and drives the polled start-up and shut-down.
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
    void pause(bool on) { m_paused.store(on); }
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
    void runWork();
    void pass(float dt);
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
