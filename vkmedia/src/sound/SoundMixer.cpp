#include "sound/SoundMixer.h"

#include "platform/SampleLoops.h"
#include "sound/WorkSignal.h"
#include "sound/util/ThreadName.h"
#include "vkmedia/SoundMemoryAllocator.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace vk::sound {

namespace {

SoundMixer* g_instance = nullptr;

// Output bytes of one queued value: stereo values stay, mono values become a frame.
int outputBytesPerValue(int channels)
{
    return channels == 2 ? 2 : 4;
}

// The blocks a voice has mixed and still keeps in their ring slots (the voice
// mutex held), moved out so that the caller frees them after unlocking.
using SpentBlocks = std::array<std::shared_ptr<WaveBuffer>, SoundVoice::kRingEntries>;
void takeSpent(SoundVoice& v, SpentBlocks& out)
{
    for (int i = v.queued; i < SoundVoice::kRingEntries; ++i)
        out[static_cast<std::size_t>(i)]
            = std::move(v.ring[static_cast<std::size_t>((v.read + i) % SoundVoice::kRingEntries)].buffer);
}

} // namespace

SoundMixer* SoundMixer::createInstance()
{
    if (!g_instance)
        g_instance = new SoundMixer();
    return g_instance;
}

SoundMixer* SoundMixer::getInstance()
{
    return g_instance;
}

void SoundMixer::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

SoundMixer::SoundMixer()
    : m_output(std::make_unique<SoundWaveOutput>())
{
    for (auto& v : categoryVolume)
        v.store(1.0f);
    for (auto& v : categorySpeed)
        v.store(1.0f);
    for (auto& v : layerVolume)
        v.store(1.0f);
    for (auto& v : layerSpeed)
        v.store(1.0f);
    m_output->setNotices(
        [this](std::uint32_t filled, const SoundWaveOutput::FillResults& results) {
            onStreamsFilled(filled, results);
        },
        [this] {
            wakeAllThreads();
            WorkSignal::instance().post();
        });
}

SoundMixer::~SoundMixer()
{
    m_termStep = 0;
    while (terminate() == 0)
        std::this_thread::yield();
}

bool SoundMixer::isLayerAudible(int layer) const
{
    if (layer == 0)
        return true;
    if (layer < 0 || layer >= kLayerCount)
        return false;
    return (audibleLayers.load() >> layer) & 1u;
}

void SoundMixer::setLayerAudible(int layer, bool audible)
{
    if (layer < 0 || layer >= kLayerCount)
        return;
    const std::uint64_t bit = std::uint64_t(1) << layer;
    std::uint64_t mask = audibleLayers.load();
    while (!audibleLayers.compare_exchange_weak(mask, audible ? mask | bit : mask & ~bit)) { }
}

int SoundMixer::initialize(int rate)
{
    switch (m_initStep) {
    case 0:
        m_error = 0;
        m_initStep = 1;
        return 0;
    case 1: {
        const int r = m_output->waveInitialize();
        if (r > 0) {
            m_initStep = 2;
        } else if (r < 0) {
            m_error = r;
            m_initStep = 3;
        }
        return 0;
    }
    case 2: {
        if (!m_voiceMemory)
            m_voiceMemory = SoundMemoryAllocator::allocMem(kVoiceCount * SoundVoice::kBufferBytes + 16);
        if (!m_voiceMemory) {
            m_error = -12;
            m_initStep = 3;
            return 0;
        }
        auto base = reinterpret_cast<std::uintptr_t>(m_voiceMemory);
        base = (base + 15) & ~std::uintptr_t(15);
        for (int n = 0; n < kVoiceCount; ++n) {
            SoundVoice& v = m_voices[static_cast<std::size_t>(n)];
            std::lock_guard lock(v.mutex);
            v.output = reinterpret_cast<std::int16_t*>(
                base + static_cast<std::uintptr_t>(n) * SoundVoice::kBufferBytes);
            v.index = n;
            v.ring = {};
            v.read = v.write = v.queued = 0;
            v.pending = 0;
            v.queuedValues = v.sentValues = 0;
            v.sourceRate = rate;
            v.inUse = false;
        }
        m_voiceCount.store(kVoiceCount, std::memory_order_release);
        m_initStep = 3;
        return 0;
    }
    default:
        m_initStep = 0;
        return m_error < 0 ? m_error : 1;
    }
}

void SoundMixer::freeVoices()
{
    m_voiceCount.store(0, std::memory_order_release);
    for (auto& refused : m_refused)
        refused.store(false);
    for (SoundVoice& v : m_voices) {
        std::lock_guard lock(v.mutex);
        for (auto& e : v.ring)
            e = SoundVoice::Entry {};
        v.read = v.write = v.queued = 0;
        v.pending = 0;
        v.inUse = false;
        v.output = nullptr;
    }
    SoundMemoryAllocator::freeMem(m_voiceMemory);
    m_voiceMemory = nullptr;
}

int SoundMixer::terminate()
{
    switch (m_termStep) {
    case 0:
        m_stop.store(true);
        wakeAllThreads();
        m_termStep = 1;
        return 0;
    case 1:
        if (m_running.load() == 0) {
            for (std::thread& t : m_threads)
                t.join();
            m_threads.clear();
            m_threadTotal.store(0);
            m_termStep = 2;
        }
        return 0;
    case 2:
        if (m_output->waveTerminate() != 0)
            m_termStep = 3;
        return 0;
    default:
        freeVoices();
        m_stop.store(false);
        m_termStep = 0;
        return 1;
    }
}

SoundVoice* SoundMixer::voiceAt(int voice)
{
    if (voice < 0 || voice >= m_voiceCount.load(std::memory_order_acquire))
        return nullptr;
    return &m_voices[static_cast<std::size_t>(voice)];
}

int SoundMixer::allocVoice(int rate)
{
    const int count = m_voiceCount.load(std::memory_order_acquire);
    if (count == 0)
        return -1;
    std::lock_guard allocLock(m_allocMutex);
    for (int step = 1; step <= count; ++step) {
        const int i = (m_lastVoice + step) % count;
        SoundVoice& v = m_voices[static_cast<std::size_t>(i)];
        std::lock_guard lock(v.mutex);
        // A voice whose stream is closed is never handed out.
        if (v.inUse || v.queued > 0 || v.pending > 0 || m_output->isBusy(i))
            continue;
        v.pending = 0;
        v.queuedValues = v.sentValues = 0;
        v.sourceRate = rate;
        v.inUse = true;
        m_output->setActive(i, true, rate);
        m_lastVoice = i;
        return i;
    }
    return -1;
}

void SoundMixer::releaseVoice(int voice)
{
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return;
    SpentBlocks spent;
    {
        std::lock_guard lock(v->mutex);
        v->inUse = false;
        m_output->setActive(voice, false, 0);
        takeSpent(*v, spent);
    }
    // Free at once when it has drained; else the mixer or the driver posts once it has.
    WorkSignal::instance().post();
}

int SoundMixer::pushBlock(int voice, int count, int channels, float pan, std::shared_ptr<WaveBuffer> buffer)
{
    if (count <= 0 || !buffer)
        return -1;
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return -2;
    channels = channels == 2 ? 2 : 1;
    // Never read past the block; stereo blocks hold whole frames.
    count = std::min(count, buffer->capacity());
    if (channels == 2)
        count &= ~1;
    if (count <= 0)
        return -1;
    std::shared_ptr<WaveBuffer> spent; // the block mixed from this slot before, freed here after unlocking
    {
        std::lock_guard lock(v->mutex);
        if (v->queued >= SoundVoice::kRingFull)
            return 0;
        if (silent.load())
            std::memset(buffer->samples(), 0, static_cast<std::size_t>(count) * 2);
        SoundVoice::Entry& e = v->ring[v->write];
        spent = std::move(e.buffer);
        e.buffer = std::move(buffer);
        e.count = count;
        e.channels = channels;
        e.pan = pan;
        e.offset = 0;
        v->write = static_cast<std::uint16_t>((v->write + 1) % SoundVoice::kRingEntries);
        ++v->queued;
        v->queuedValues += count;
    }
    // A thread whose hand-over was refused is woken by the fill that makes room;
    // one that was just accepted looks at the ring again before it sleeps.
    if (!m_refused[static_cast<std::size_t>(voice)].load())
        wakeVoiceThread(voice);
    return 1;
}

void SoundMixer::flushVoice(int voice)
{
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return;
    std::lock_guard lock(v->mutex);
    while (v->queued > 0) {
        SoundVoice::Entry& e = v->ring[v->read];
        v->pending += (e.count - e.offset) * outputBytesPerValue(e.channels);
        e = SoundVoice::Entry {};
        v->read = static_cast<std::uint16_t>((v->read + 1) % SoundVoice::kRingEntries);
        --v->queued;
    }
    v->sentValues += v->pending / 2;
    v->pending = 0;
    m_refused[static_cast<std::size_t>(voice)].store(false);
}

bool SoundMixer::isVoiceIdle(int voice)
{
    if (voice < 0)
        return true;
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return true;
    std::lock_guard lock(v->mutex);
    return v->queued == 0 && v->pending == 0;
}

int SoundMixer::getPlayedSamples(int voice)
{
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return 0;
    std::lock_guard lock(v->mutex);
    return static_cast<int>(v->sentValues);
}

std::int64_t SoundMixer::getQueuedSamples(int voice)
{
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return 0;
    std::lock_guard lock(v->mutex);
    return v->queuedValues;
}

int SoundMixer::getVoiceSourceRate(int voice)
{
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return 0;
    std::lock_guard lock(v->mutex);
    return v->sourceRate;
}

void SoundMixer::clearVoiceQueue(int voice)
{
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return;
    std::lock_guard lock(v->mutex);
    for (auto& e : v->ring)
        e = SoundVoice::Entry {};
    v->read = v->write = v->queued = 0;
    // A later block wakes the voice's thread again.
    m_refused[static_cast<std::size_t>(voice)].store(false);
}

bool SoundMixer::mixVoice(int voice)
{
    bool wantsWork = false;
    const bool accepted = mixVoice(voice, wantsWork);
    if (wantsWork)
        WorkSignal::instance().post();
    return accepted;
}

bool SoundMixer::mixVoice(int voice, bool& wantsWork)
{
    SoundVoice* v = voiceAt(voice);
    if (!v)
        return false;
    SpentBlocks spent; // of a given-back voice, freed after unlocking
    std::unique_lock lock(v->mutex);
    const int queuedBefore = v->queued;
    while (v->queued > 0) {
        SoundVoice::Entry& e = v->ring[v->read];
        const int perValue = outputBytesPerValue(e.channels);
        int room = (kWindowBytes - v->pending) / perValue;
        if (e.channels == 2)
            room &= ~1;
        const int take = std::min(e.count - e.offset, room);
        if (take <= 0)
            break;
        // Pan outside -1..1 would push the gains past 1 and overflow the samples.
        const float g = 1.0f - (std::clamp(e.pan, -1.0f, 1.0f) + 1.0f) * 0.5f;
        const float h = 1.0f - g;
        const std::int16_t* in = e.buffer->samples() + e.offset;
        std::int16_t* out = v->output + v->pending / 2;
        if (e.channels == 2)
            platform::loops::panStereo(in, out, take, g, h);
        else
            platform::loops::panMono(in, out, take, g, h);
        v->pending += take * perValue;
        e.offset += take;
        if (e.offset >= e.count) {
            // The spent block stays in its slot until the next block queued
            // there replaces it: the object's task thread frees it, where its
            // memory came from, instead of every mixer thread at once, each
            // waiting on the others' heap locks.
            e.count = e.offset = 0;
            v->read = static_cast<std::uint16_t>((v->read + 1) % SoundVoice::kRingEntries);
            --v->queued;
        }
    }
    bool accepted = false;
    std::atomic<bool>& refused = m_refused[static_cast<std::size_t>(voice)];
    if (v->pending <= 0) {
        refused.store(false);
    } else {
        // Marked first: a fill that makes room after the refusal below always wakes this thread.
        refused.store(true);
        if (m_output->waveSubmit(voice, v->output, v->pending / 2) > 0) {
            refused.store(false);
            v->sentValues += v->pending / 2;
            v->pending = 0;
            accepted = true;
        }
    }
    // The object behind the voice refills it, or waits for it to drain, in a work pass.
    const bool low = v->queued < queuedBefore && v->queued <= kLowBlocks;
    const bool drained = accepted && v->queued == 0 && v->pending == 0;
    if (low || drained)
        wantsWork = true;
    // A voice given back keeps no blocks once it has mixed its last.
    if (!v->inUse && v->queued == 0 && queuedBefore > 0)
        takeSpent(*v, spent);
    return accepted;
}

void SoundMixer::runThread(int k, int n)
{
    util::setCurrentThreadName("vkmedia_mix");
    n = std::max(n, 1);
    MixWake& wake = m_wakes[static_cast<std::size_t>(std::min(k, kVoiceCount))];
    bool wantsWork = false;
    while (!m_stop.load()) {
        std::uint64_t seen;
        {
            std::lock_guard lock(wake.mutex);
            seen = wake.sequence;
        }
        bool accepted = false;
        const int count = m_voiceCount.load(std::memory_order_acquire);
        for (int i = k; i < count; i += n)
            accepted |= mixVoice(i, wantsWork);
        if (accepted)
            continue;
        // The mixer threads that woke together hand over together: the last
        // of them to sleep asks for one work pass for all they took.
        if (wantsWork) {
            wantsWork = false;
            m_workWanted.store(true);
        }
        if (m_awake.fetch_sub(1) == 1 && m_workWanted.exchange(false))
            WorkSignal::instance().post();
        // Every voice of this thread is empty or waits for room in its stream.
        // A wait for room ends at a deadline too: a device that stops playing
        // part-way down the ring sends no fill that says the ring ran low, and
        // the room it left is used on the next try.
        bool refused = false;
        for (int i = k; i < count; i += n)
            refused |= m_refused[static_cast<std::size_t>(i)].load();
        const auto woken = [&] { return wake.sequence != seen || m_stop.load(); };
        std::unique_lock lock(wake.mutex);
        if (refused)
            wake.changed.wait_for(lock, std::chrono::milliseconds(m_handOverDeadlineMs.load()), woken);
        else
            wake.changed.wait(lock, woken);
        m_awake.fetch_add(1);
    }
    m_running.fetch_sub(1);
}

void SoundMixer::setHandOverDeadline(std::chrono::milliseconds deadline)
{
    m_handOverDeadlineMs.store(std::max<std::int64_t>(deadline.count(), 1));
}

void SoundMixer::wake(MixWake& wake)
{
    {
        std::lock_guard lock(wake.mutex);
        ++wake.sequence;
    }
    wake.changed.notify_all();
}

void SoundMixer::wakeVoiceThread(int voice)
{
    const int n = m_threadTotal.load();
    if (n > 0 && voice >= 0)
        wake(m_wakes[static_cast<std::size_t>(voice % n)]);
}

void SoundMixer::wakeAllThreads()
{
    for (MixWake& slot : m_wakes)
        wake(slot);
}

void SoundMixer::onStreamsFilled(std::uint32_t filled, const SoundWaveOutput::FillResults& results)
{
    std::uint32_t woken = 0; // voices whose thread is woken
    bool low = false;
    bool freed = false;
    for (int s = 0; s < kVoiceCount; ++s) {
        if (!(filled & (1u << s)))
            continue;
        const OutputStream::FillResult& result = results[static_cast<std::size_t>(s)];
        // A refused hand-over goes through once the ring has played down, or
        // re-opens the streams when the default device changed away.
        const bool room = result.freedEntry && result.entries <= kLowStreamEntries;
        low |= room;
        if ((room || result.changedAway) && m_refused[static_cast<std::size_t>(s)].exchange(false))
            woken |= 1u << s;
        // A stream that has played out the last of a given-back voice frees that voice.
        freed |= result.freedEntry && result.ringEmpty && !m_output->isBusy(s);
    }
    if (low) {
        // The other waiting hand-overs that have room go through in the same
        // period: voices then run low together, and one work pass refills
        // them all, instead of a wake-up and a pass for each.
        for (int v = 0; v < kVoiceCount; ++v) {
            std::atomic<bool>& refused = m_refused[static_cast<std::size_t>(v)];
            if (!(woken & (1u << v)) && refused.load()
                && m_output->stream(v).queuedEntries() <= OutputStream::kRingFull - kTopUpEntries
                && refused.exchange(false))
                woken |= 1u << v;
        }
    }
    // After every fill of the pass, so that the woken threads do not meet the
    // driver on the rings, and once per thread however many of its voices.
    const int n = m_threadTotal.load();
    if (n > 0 && woken != 0) {
        std::uint32_t threads = 0; // voices are fewer than 32, so are the threads that serve one
        for (int v = 0; v < kVoiceCount; ++v)
            if (woken & (1u << v))
                threads |= 1u << (v % n);
        for (int k = 0; k < kVoiceCount; ++k)
            if (threads & (1u << k))
                wake(m_wakes[static_cast<std::size_t>(k)]);
    }
    if (freed)
        WorkSignal::instance().post();
}

} // namespace vk::sound

namespace vk::sound {

void SoundMixer::startThreads(int n)
{
    if (!m_threads.empty())
        return;
    n = std::max(n, 1);
    // Counted before they run, so terminate never misses a thread that is starting.
    m_running.fetch_add(n);
    m_awake.store(n);
    m_threadTotal.store(n);
    for (int k = 0; k < n; ++k)
        m_threads.emplace_back([this, k, n] { runThread(k, n); });
}

} // namespace vk::sound
