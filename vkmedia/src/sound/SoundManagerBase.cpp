#include "sound/SoundManagerBase.h"

#include "sound/DebugPrint.h"
#include "sound/SoundListener.h"
#include "sound/SoundMixer.h"
#include "sound/SoundObjectBase.h"
#include "sound/SoundResourceManager.h"
#include "sound/WorkSignal.h"
#include "sound/util/SoundTaskManager.h"
#include "sound/util/ThreadName.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vk::sound {

namespace {

int processors()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

void* SoundManagerBase::operator new(std::size_t size)
{
    void* p = size > 0x7fffffff ? nullptr : SoundMemoryAllocator::allocMem(static_cast<int>(size));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void SoundManagerBase::operator delete(void* p) noexcept
{
    SoundMemoryAllocator::freeMem(p);
}

SoundManagerBase::SoundManagerBase(std::shared_ptr<ISoundResourceProvider> provider)
{
    m_objects.reserve(kMaxObjects);
    SoundResourceManager::createInstance()->addProvider(std::move(provider));
    SoundMixer::createInstance();
    SoundListener::instance().reset();
    util::SoundTaskManager::createInstance();
    // The file thread started with the resource manager.
    m_mixThreads = processors();
    SoundMixer::getInstance()->startThreads(m_mixThreads);
    m_work = std::thread([this] { runWork(); });
}

SoundManagerBase::~SoundManagerBase()
{
    // Only steps still in progress cost a pause.
    m_step = 0;
    while (doTerminate() == 0)
        sleepMs(1);
    if (m_work.joinable())
        m_work.join();
    {
        // Objects the game still holds outlive the mixer: they give their voice back now,
        // so that they never release a voice of a later engine.
        std::lock_guard lock(m_objectMutex);
        for (const auto& object : m_objects)
            object->getBase()->dropVoiceForReset();
        m_objects.clear();
    }
    for (auto& held : m_snapshot)
        held.reset();
    SoundMixer::releaseInstance();
    SoundResourceManager::releaseInstance();
    util::SoundTaskManager::releaseInstance();
}

int SoundManagerBase::doInitialize(int rate)
{
    SoundMixer* mixer = SoundMixer::getInstance();
    switch (m_step) {
    case 0:
        if (rate > 48000)
            return -20;
        if (m_count > 0) {
            m_step = 3;
            return 0;
        }
        m_rate = rate;
        m_step = 1;
        return 0;
    case 1:
        if (mixer->initialize(m_rate) != 0)
            m_step = 2;
        return 0;
    case 2: {
        const int n = processors();
        if (util::SoundTaskManager::getInstance()->start(n) == 1) {
            debugPrint("SoundTaskManager Initialized thnum = %d\n", n);
            SoundMemoryAllocator::onStartManage();
            // Objects listed before now get their first updates.
            WorkSignal::instance().post();
            m_step = 3;
        }
        return 0;
    }
    case 3:
        ++m_count;
        m_step = 0;
        return 1;
    default:
        m_step = 0;
        return 0;
    }
}

int SoundManagerBase::doTerminate()
{
    switch (m_step) {
    case 0:
        // Only the last of nested initialisations stops the engine; one that
        // never completed stops it too, or its threads would outlive it.
        if (m_count > 1) {
            --m_count;
            m_step = 5;
            return 0;
        }
        m_count = 0;
        m_stopRequest.store(true);
        WorkSignal::instance().post();
        m_step = 1;
        return 0;
    case 1:
        if (!m_workRunning.load()) {
            if (m_work.joinable())
                m_work.join();
            m_step = 2;
        }
        return 0;
    case 2:
        if (SoundResourceManager::getInstance()->stop() != 0)
            m_step = 3;
        return 0;
    case 3:
        if (util::SoundTaskManager::getInstance()->stop() != 0)
            m_step = 4;
        return 0;
    case 4:
        if (SoundMixer::getInstance()->terminate() != 0)
            m_step = 5;
        return 0;
    default:
        m_step = 0;
        return 1;
    }
}

std::shared_ptr<SoundObject> SoundManagerBase::list(std::shared_ptr<SoundObject> object)
{
    if (!object)
        return nullptr;
    std::lock_guard lock(m_objectMutex);
    if (static_cast<int>(m_objects.size()) >= kMaxObjects)
        return nullptr;
    m_objects.push_back(object);
    WorkSignal::instance().post();
    // The caller's handle holds the listed object through a reference of its
    // own: once its last copy goes, the list holds the object alone, and the
    // work thread is told at once (a loop by loop points stops, an object
    // waiting for a play is released) instead of finding out by polling.
    SoundObject* handed = object.get();
    return std::shared_ptr<SoundObject>(handed, [held = std::move(object)](SoundObject*) mutable {
        held.reset();
        WorkSignal::instance().post();
    });
}

std::shared_ptr<SoundObject> SoundManagerBase::create(const SoundResourceId& id, SoundCategory category)
{
    {
        std::lock_guard lock(m_objectMutex);
        if (static_cast<int>(m_objects.size()) >= kMaxObjects)
            return nullptr;
    }
    try {
        return list(std::shared_ptr<SoundObject>(new SoundObject(id, category)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::shared_ptr<SoundObject> SoundManagerBase::create(
    std::shared_ptr<ISoundResourceProvider> provider, SoundCategory category)
{
    {
        std::lock_guard lock(m_objectMutex);
        if (static_cast<int>(m_objects.size()) >= kMaxObjects)
            return nullptr;
    }
    try {
        return list(std::shared_ptr<SoundObject>(new SoundObject(std::move(provider), category)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int SoundManagerBase::objectCount()
{
    std::lock_guard lock(m_objectMutex);
    return static_cast<int>(m_objects.size());
}

void SoundManagerBase::pause(bool on)
{
    m_paused.store(on);
    WorkSignal::instance().post();
}

void SoundManagerBase::reset()
{
    if (!m_workRunning.load() || m_stopRequest.load())
        return;
    m_resetRequest.store(true);
    WorkSignal::instance().post();
    for (int waited = 0; m_resetRequest.load() && m_workRunning.load() && waited < kResetWaitMs;
         waited += 100)
        sleepMs(100);
}

void SoundManagerBase::runWork()
{
    using Clock = WorkSignal::Clock;
    util::setCurrentThreadName("vkmedia_work");
    WorkSignal& signal = WorkSignal::instance();
    auto last = Clock::now();
    bool updates = true;
    std::uint64_t waited = signal.sequence(); // what the last wait had seen
    while (!m_stopRequest.load()) {
        // Read before the pass: whatever is posted during it brings the next pass at once.
        const std::uint64_t seen = signal.sequence();
        // A post that came after the last wait ended is taken by this pass: it updates.
        updates |= seen != waited;
        const auto now = Clock::now();
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
        last = now;
        const PassPlan plan = pass(static_cast<float>(us / 1e6), updates);
        signal.passDone();
        if (m_stopRequest.load())
            break;
        auto wait = Clock::duration::max();
        if (plan.soon) {
            wait = std::chrono::milliseconds(kPassMs);
        } else if (std::isfinite(plan.dueIn)) {
            // At least the usual pace: a clock that no longer grows by small steps never spins.
            wait = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(std::max(static_cast<double>(plan.dueIn), kPassMs / 1000.0)));
        }
        bool holdersOnly = false;
        if (plan.watchHolders && wait > std::chrono::milliseconds(kHolderPollMs)) {
            wait = std::chrono::milliseconds(kHolderPollMs);
            holdersOnly = true;
        }
        const auto deadline = wait == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + wait;
        const bool posted = signal.waitPost(seen, deadline);
        waited = seen;
        updates = posted || !holdersOnly;
    }
    m_workRunning.store(false);
}

SoundManagerBase::PassPlan SoundManagerBase::pass(float dt, bool updates)
{
    constexpr float kNone = std::numeric_limits<float>::infinity();
    SoundMixer* mixer = SoundMixer::getInstance();
    // 2. Ducking moves by the time since the last pass: 0.01 a millisecond.
    const float step = kDuckPerSecond * dt;
    const float target = mixer->duckTarget.load();
    const float factor = mixer->duckFactor.load();
    mixer->duckFactor.store(
        factor < target ? std::min(factor + step, target) : std::max(factor - step, target));
    m_clock.store(m_clock.load() + dt);

    // 3. Object clocks; a header loop nobody holds any more is stopped.
    PassPlan plan;
    plan.dueIn = kNone;
    float dueIn = kNone; // by the updates of earlier passes
    {
        std::lock_guard lock(m_objectMutex);
        for (const auto& object : m_objects) {
            SoundObjectBase* base = object->getBase();
            base->advanceClock(dt);
            dueIn = std::min(dueIn, base->updateDue() - base->clock());
            const bool waitsForPlay = base->state() == SoundObjectBase::kWaitingForPlay;
            plan.watchHolders |= base->loopsByHeader() || waitsForPlay;
            if (object.use_count() != 1)
                continue;
            if (base->loopsByHeader() && !base->fadeRunning()) {
                base->postStop();
                updates = true;
            }
            // Waiting for a play that nobody can send any more: it would hold its
            // list slot for good. A play posted before the last holder let go
            // still comes, and is taken by the next update.
            if (waitsForPlay && !base->playPending()) {
                base->release();
                updates = true;
            }
        }
    }
    // 4.
    if (m_resetRequest.load()) {
        runReset();
        plan.soon = true;
    }
    // 5. Paused, nothing moves until pause off, which posts.
    if (m_paused.load()) {
        plan.soon |= mixer->duckFactor.load() != mixer->duckTarget.load();
        return plan;
    }
    if (!updates) {
        plan.dueIn = dueIn;
        plan.soon |= dueIn <= 0.0f || mixer->duckFactor.load() != mixer->duckTarget.load();
        return plan;
    }
    int count = 0;
    {
        std::lock_guard lock(m_objectMutex);
        for (const auto& object : m_objects) {
            if (count == kMaxObjects)
                break;
            m_snapshot[static_cast<std::size_t>(count++)] = object;
        }
    }
    // 6, 7.
    applyVoiceLimit(count);
    bool voice = false;
    for (int i = 0; i < count && !voice; ++i)
        voice = m_snapshot[static_cast<std::size_t>(i)]->getBase()->category() == kSoundCategoryVoice;
    mixer->duckTarget.store(voice ? m_duckLevel.load() : 1.0f);

    // 8. Updates on the task threads, once they run; their start posts.
    util::SoundTaskManager* tasks = util::SoundTaskManager::getInstance();
    if (tasks && tasks->threadCount() > 0 && count > 0) {
        for (int i = 0; i < count; ++i) {
            util::SoundTaskItem& item = m_items[static_cast<std::size_t>(i)];
            item.executable = m_snapshot[static_cast<std::size_t>(i)]->getBase();
            item.result = 0;
            tasks->push(&item);
        }
        tasks->runAll();
        tasks->waitDone();
        // 9. Finished objects leave the list; what is left waits as its updates said.
        for (int i = 0; i < count; ++i) {
            SoundObjectBase* base = m_snapshot[static_cast<std::size_t>(i)]->getBase();
            if (m_items[static_cast<std::size_t>(i)].result != 1) {
                plan.dueIn = std::min(plan.dueIn, base->updateDue() - base->clock());
                continue;
            }
            // The duck target and the voice limit look at the list without it.
            plan.soon = true;
            std::lock_guard lock(m_objectMutex);
            auto it = std::find(m_objects.begin(), m_objects.end(), m_snapshot[static_cast<std::size_t>(i)]);
            if (it != m_objects.end())
                m_objects.erase(it);
        }
    }
    for (int i = 0; i < count; ++i)
        m_snapshot[static_cast<std::size_t>(i)].reset();
    plan.soon |= plan.dueIn <= 0.0f || mixer->duckFactor.load() != mixer->duckTarget.load();
    return plan;
}

void SoundManagerBase::applyVoiceLimit(int count)
{
    // Counts the one-shot sounds playing; from kVoiceLimit on, the one that has
    // played longest fades out over 0.1 s.
    for (;;) {
        int candidates = 0;
        SoundObjectBase* oldest = nullptr;
        float longest = -1.0f;
        for (int i = 0; i < count; ++i) {
            SoundObjectBase* base = m_snapshot[static_cast<std::size_t>(i)]->getBase();
            if (base->limited() || base->loopsByHeader() || (base->flags() & SoundPlayInfo::kLoop)
                || !(base->startTime() > 0.001f))
                continue;
            ++candidates;
            const float played = base->clock() - base->startTime();
            if (played > longest) {
                longest = played;
                oldest = base;
            }
        }
        if (candidates <= kVoiceLimit || !oldest)
            return;
        oldest->limit();
    }
}

void SoundManagerBase::runReset()
{
    SoundMixer* mixer = SoundMixer::getInstance();
    int count = 0;
    {
        std::lock_guard lock(m_objectMutex);
        for (const auto& object : m_objects) {
            if (count == kMaxObjects)
                break;
            m_snapshot[static_cast<std::size_t>(count++)] = object;
        }
    }
    for (int i = 0; i < count; ++i)
        m_snapshot[static_cast<std::size_t>(i)]->getBase()->dropVoiceForReset();
    while (mixer->terminate() == 0)
        sleepMs(10);
    while (mixer->initialize(m_rate) == 0)
        sleepMs(10);
    mixer->startThreads(m_mixThreads);
    // Objects left without a voice here take one in their own update once one is free.
    for (int attempt = 0; attempt < kResetVoiceRetries; ++attempt) {
        bool missing = false;
        for (int i = 0; i < count; ++i)
            missing |= !m_snapshot[static_cast<std::size_t>(i)]->getBase()->retakeVoice();
        if (!missing)
            break;
        sleepMs(10);
    }
    for (int i = 0; i < count; ++i)
        m_snapshot[static_cast<std::size_t>(i)].reset();
    m_resetRequest.store(false);
}

int SoundManagerBase::getStatus(SoundStatus* out, int count)
{
    if (!out || count <= 0)
        return 0;
    std::lock_guard lock(m_objectMutex);
    int n = 0;
    for (const auto& object : m_objects) {
        if (n == count)
            break;
        object->getBase()->getStatus(out + n++);
    }
    return n;
}

void SoundManagerBase::dump()
{
    std::lock_guard lock(m_objectMutex);
    for (const auto& object : m_objects)
        object->getBase()->dump();
}

} // namespace vk::sound
