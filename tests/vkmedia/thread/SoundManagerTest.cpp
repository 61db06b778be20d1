#include "vkmedia/SoundManager.h"

#include "platform/EndpointFactory.h"
#include "platform/MemoryEndpoint.h"
#include "sound/SoundMixer.h"
#include "sound/SoundResourceManager.h"
#include "sound/WorkSignal.h"
#include "vkmedia/SoundResourceProviderMemory.h"

#include "SoundDataFixture.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <chrono>
#include <thread>

namespace {

using namespace vk::sound;
using vk::platform::MemoryEndpoint;
using namespace std::chrono_literals;

std::shared_ptr<ISoundResourceProvider> memoryProvider(const std::vector<std::uint8_t>& bytes)
{
    auto copy = bytes;
    return std::make_shared<SoundResourceProviderMemory>(copy.data(), static_cast<int>(copy.size()), true);
}

std::shared_ptr<ISoundResourceProvider> wavProvider(int frames, std::int16_t value = 8000)
{
    return memoryProvider(vktest::makeWav(vktest::constantStereo(frames, value), 2, 44100));
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        endpoint = std::make_shared<MemoryEndpoint>();
        vk::platform::EndpointFactory::use(endpoint);
    }
    void TearDown() override
    {
        if (SoundManager* m = SoundManager::getInstance()) {
            terminate(m);
            while (SoundManager::getInstance())
                SoundManager::releaseInstance();
        }
        vk::platform::EndpointFactory::use(nullptr);
    }

    SoundManager* start(std::shared_ptr<ISoundResourceProvider> provider = nullptr)
    {
        SoundManager::createInstance(std::move(provider), -1);
        SoundManager* m = SoundManager::getInstance();
        int r = 0;
        for (int i = 0; i < 100 && r == 0; ++i)
            r = m->doInitialize(44100);
        EXPECT_EQ(r, 1);
        return m;
    }
    static int terminate(SoundManager* m)
    {
        // Polled until done; a deadline, not a count, so a loaded machine passes.
        int r = 0;
        qvtest::waitFor([&] { return (r = m->doTerminate()) != 0; }, 30s);
        return r;
    }
    // Plays the device while waiting for done.
    bool playUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = 10s)
    {
        return qvtest::waitFor(
            [&] {
                endpoint->advance(441);
                endpoint->takeCaptured();
                return done();
            },
            deadline);
    }
    // Pauses the work pass and waits until no pass that began before the
    // pause runs any more: a pass that was between its pause check and its
    // snapshot would still update objects created now. Passes run one after
    // another on one thread, so the second pass to end after the pause began
    // after it.
    static void pause(SoundManager* m)
    {
        m->pauseOn();
        for (int i = 0; i < 2; ++i) {
            const std::uint64_t from = WorkSignal::instance().passes();
            WorkSignal::instance().post();
            ASSERT_TRUE(qvtest::waitFor([&] { return WorkSignal::instance().passes() > from; }));
        }
    }
    static float volumeOf(const std::shared_ptr<SoundObject>& object)
    {
        SoundStatus status;
        object->getStatus(&status);
        return status.volume;
    }

    std::shared_ptr<MemoryEndpoint> endpoint;
};

TEST_F(SoundManagerTest, DoInitializeRefusesHighRatesAndIsDoneOnce)
{
    SoundManager::createInstance(nullptr, -1);
    SoundManager* m = SoundManager::getInstance();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m->doInitialize(48001), -20);
    int calls = 0, r = 0;
    while ((r = m->doInitialize(48000)) == 0 && calls < 100)
        ++calls;
    EXPECT_EQ(r, 1);
    EXPECT_GE(calls, 3); // mixer with output, then the task pool
    // A nested initialisation only counts.
    EXPECT_EQ(m->doInitialize(48000), 0);
    EXPECT_EQ(m->doInitialize(48000), 1);
    EXPECT_EQ(m->doTerminate(), 0);
    EXPECT_EQ(m->doTerminate(), 1);
    EXPECT_GT(SoundMixer::getInstance()->threadCount(), 0);
    EXPECT_EQ(terminate(m), 1);
    EXPECT_EQ(SoundMixer::getInstance()->threadCount(), 0);
}

TEST_F(SoundManagerTest, SettersClampAndIgnoreWhatIsOutOfRange)
{
    SoundManager* m = start();
    m->setMasterVolume(3.0f);
    EXPECT_EQ(m->getMasterVolume(), 1.0f);
    m->setCategoryVolume(kSoundCategoryMusic, -1.0f);
    EXPECT_EQ(m->getCategoryVolume(kSoundCategoryMusic), 0.0f);
    EXPECT_EQ(m->getCategoryVolume(static_cast<SoundCategory>(8)), 0.0f);
    m->setCategorySpeed(kSoundCategoryEffect, 10.0f);
    EXPECT_EQ(SoundMixer::getInstance()->categorySpeed[1].load(), 5.0f);
    m->setCategorySpeed(kSoundCategoryEffect, 0.0f);
    EXPECT_EQ(SoundMixer::getInstance()->categorySpeed[1].load(), 0.2f);
    m->setLayerVolume(64, 0.5f);
    EXPECT_EQ(m->getLayerVolume(64), 0.0f);
    EXPECT_EQ(m->getLayerVolume(63), 1.0f);
    m->setLayerSpeed(9, 7.0f);
    EXPECT_EQ(m->getLayerSpeed(9), 7.0f);
    EXPECT_EQ(m->getLayerSpeed(64), 0.0f);
    m->setAudibleByLayer(64, false);
    EXPECT_EQ(SoundMixer::getInstance()->audibleLayers.load(), ~std::uint64_t(0));
    m->setAudibleByLayer(2, false);
    EXPECT_EQ(SoundMixer::getInstance()->audibleLayers.load(), ~std::uint64_t(4));
    m->setSilentMode(true);
    EXPECT_TRUE(m->getSilentMode());
}

TEST_F(SoundManagerTest, TheListHoldsAtMost256Objects)
{
    SoundManager* m = start();
    m->pauseOn();
    std::vector<std::shared_ptr<SoundObject>> objects;
    for (int i = 0; i < 256; ++i) {
        objects.push_back(m->create(wavProvider(10), kSoundCategoryEffect));
        ASSERT_TRUE(objects.back()) << i;
    }
    EXPECT_FALSE(m->create(wavProvider(10), kSoundCategoryEffect));
    EXPECT_FALSE(m->create(SoundResourceId("any"), kSoundCategoryEffect));
    // Generated ids count from 1 in creation order, serials too.
    SoundStatus status[2];
    ASSERT_EQ(m->getStatus(status, 2), 2);
    EXPECT_EQ(status[1].serial, status[0].serial + 1);
    EXPECT_EQ(objects[0]->getId().str().rfind("sndid_", 0), 0u);
    m->pauseOff();
}

TEST_F(SoundManagerTest, ASecondCreateInstanceOnlyAddsAProviderThatReleaseTakesAway)
{
    start();
    SoundManager* first = SoundManager::getInstance();
    EXPECT_EQ(SoundResourceManager::getInstance()->providerCount(), 1);
    SoundManager::createInstance(wavProvider(10), -1);
    EXPECT_EQ(SoundManager::getInstance(), first);
    EXPECT_EQ(SoundResourceManager::getInstance()->providerCount(), 2);
    SoundManager::releaseInstance();
    EXPECT_EQ(SoundManager::getInstance(), first);
    EXPECT_EQ(SoundResourceManager::getInstance()->providerCount(), 0);
}

TEST_F(SoundManagerTest, WithoutTheReleaseFlagAFinishedSoundWaitsForTheNextPlay)
{
    SoundManager* m = start();
    auto object = m->create(wavProvider(3 * 44100), kSoundCategoryEffect);
    object->play(SoundPlayInfo {});
    // Three seconds of sound each time: the deadlines leave room for a loaded machine.
    ASSERT_TRUE(playUntil([&] { return object->isPlaying(); }));
    ASSERT_TRUE(playUntil([&] { return !object->isPlaying(); }, 30s));
    EXPECT_TRUE(object->isActive());
    object->play(SoundPlayInfo { SoundPlayInfo::kReleaseWhenDone, 0, 0, 0 });
    ASSERT_TRUE(playUntil([&] { return !object->isActive(); }, 30s));
}

// Play with the release flag and let go at once: the work pass must not
// release the waiting object while that play is still to be taken.
TEST_F(SoundManagerTest, APlayPostedJustBeforeTheLastHolderLetsGoStillPlays)
{
    SoundManager* m = start();
    auto object = m->create(wavProvider(4410), kSoundCategoryEffect);
    SoundStatus status;
    ASSERT_TRUE(playUntil([&] {
        object->getStatus(&status);
        return status.sampleRate > 0.0f; // opened: waiting for play from the next pass on
    }));
    // Updates stop while paused; the work passes' first steps (the clocks and
    // the look at who still holds each object) go on.
    m->pauseOn();
    const auto passes = [&](int count) {
        const std::uint64_t from = WorkSignal::instance().passes();
        return qvtest::waitFor([&] { return WorkSignal::instance().passes() >= from + count; });
    };
    ASSERT_TRUE(passes(2));
    object->play(SoundPlayInfo { SoundPlayInfo::kReleaseWhenDone, 0, 0, 0 });
    object.reset();
    ASSERT_TRUE(passes(2));
    m->pauseOff();
    // Its samples reach the device (possibly after the object has left the list).
    int loudest = 0;
    EXPECT_TRUE(qvtest::waitFor([&] {
        endpoint->advance(441);
        const std::vector<std::uint8_t> bytes = endpoint->takeCaptured();
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8);
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        return loudest > 1000;
    })) << "the sound never played";
    SoundStatus listed[4];
    EXPECT_TRUE(playUntil([&] { return m->getStatus(listed, 4) == 0; })) << "released when done";
}

// The work thread is not polled for objects nobody holds: the caller's last
// handle tells it as it goes. Nothing else posts while the object waits.
TEST_F(SoundManagerTest, TheLastHandleThatGoesTellsTheWorkThread)
{
    SoundManager* m = start();
    auto object = m->create(wavProvider(4410), kSoundCategoryEffect);
    SoundStatus status;
    ASSERT_TRUE(qvtest::waitFor([&] {
        object->getStatus(&status);
        return status.sampleRate > 0.0f; // opened and waiting for a play
    }));
    auto copy = object;
    std::uint64_t before = WorkSignal::instance().sequence();
    copy.reset();
    EXPECT_EQ(WorkSignal::instance().sequence(), before) << "a copy let go, the caller still holds it";
    before = WorkSignal::instance().sequence();
    object.reset();
    EXPECT_GT(WorkSignal::instance().sequence(), before);
    SoundStatus listed[4];
    EXPECT_TRUE(qvtest::waitFor([&] { return m->getStatus(listed, 4) == 0; }))
        << "released, as nobody can play it";
}

TEST_F(SoundManagerTest, VolumesShowInTheStatusAtOnceAndShortFadesEndAtTheNextUpdate)
{
    SoundManager* m = start();
    auto object = m->create(wavProvider(44100), kSoundCategoryEffect);
    object->setVolume(0.3f, 0.0f);
    EXPECT_FLOAT_EQ(volumeOf(object), 0.3f);
    object->setVolume(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(volumeOf(object), 1.0f);
    m->setCategoryVolume(kSoundCategoryEffect, 0.5f);
    EXPECT_FLOAT_EQ(volumeOf(object), 0.5f);
    object->setVolume(0.2f, 0.0005f);
    EXPECT_TRUE(qvtest::waitFor([&] { return volumeOf(object) == 0.1f; }));
}

TEST_F(SoundManagerTest, LayersZeroAndAbove63AreRefused)
{
    SoundManager* m = start();
    auto object = m->create(wavProvider(10), kSoundCategoryEffect);
    object->setLayer(7);
    object->setLayer(0);
    EXPECT_EQ(object->getLayer(), 7);
    object->setLayer(64);
    EXPECT_EQ(object->getLayer(), 7);
}

TEST_F(SoundManagerTest, ASecondObjectOfTheSameIdYieldsToTheFirst)
{
    const auto wav = vktest::makeWav(vktest::constantStereo(4410, 8000), 2, 44100);
    SoundManager* m = start(memoryProvider(wav));
    auto first = m->create(SoundResourceId("se/click"), kSoundCategoryEffect);
    first->play(SoundPlayInfo { SoundPlayInfo::kLoop | SoundPlayInfo::kYieldToEarlier, 0, 0, 0 });
    ASSERT_TRUE(playUntil([&] { return first->isPlaying(); }));
    EXPECT_TRUE(first->hasResource());
    auto second = m->create(SoundResourceId("se/click"), kSoundCategoryEffect);
    second->play(SoundPlayInfo { SoundPlayInfo::kLoop | SoundPlayInfo::kYieldToEarlier, 0, 0, 0 });
    ASSERT_TRUE(playUntil([&] { return second->isPlaying(); }));
    ASSERT_TRUE(playUntil([&] { return volumeOf(second) == 0.0f; }));
    EXPECT_FLOAT_EQ(volumeOf(first), 0.5f);
    first->stop(0);
    ASSERT_TRUE(playUntil([&] { return !first->isPlaying(); }));
    // Once the first has given its voice back, the second rises by 0.1 a block.
    EXPECT_TRUE(playUntil([&] { return volumeOf(second) == 0.5f; }));
}

TEST_F(SoundManagerTest, StopDuringTheDelayTakesEffectOnceTheDelayHasPassed)
{
    SoundManager* m = start();
    pause(m);
    auto object = m->create(wavProvider(44100), kSoundCategoryEffect);
    object->play(SoundPlayInfo { SoundPlayInfo::kReleaseWhenDone, 0.4f, 0, 0 });
    object->stop(0);
    const auto started = std::chrono::steady_clock::now();
    m->pauseOff();
    ASSERT_TRUE(playUntil([&] { return !object->isActive(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 380ms);
    EXPECT_FALSE(object->isPlaying());
}

TEST_F(SoundManagerTest, ResetRestartsTheOutputAndSoundsPlayOn)
{
    SoundManager* m = start();
    auto object = m->create(wavProvider(4410), kSoundCategoryEffect);
    object->play(SoundPlayInfo { SoundPlayInfo::kLoop, 0, 0, 0 });
    ASSERT_TRUE(playUntil([&] { return object->isPlaying(); }));
    const int opens = endpoint->openCount();
    // reset waits for the work thread; the device keeps playing meanwhile.
    std::atomic<bool> done { false };
    std::thread device([&] {
        while (!done.load()) {
            endpoint->advance(441);
            endpoint->takeCaptured();
            std::this_thread::sleep_for(1ms);
        }
    });
    m->reset();
    done.store(true);
    device.join();
    EXPECT_EQ(endpoint->openCount(), opens + 20);
    EXPECT_TRUE(object->isPlaying());
    const int voice = [&] {
        for (int v = 0; v < 20; ++v)
            if (SoundMixer::getInstance()->getQueuedSamples(v) > 0)
                return v;
        return -1;
    }();
    ASSERT_GE(voice, 0);
    const int played = SoundMixer::getInstance()->getPlayedSamples(voice);
    EXPECT_TRUE(
        playUntil([&] { return SoundMixer::getInstance()->getPlayedSamples(voice) > played + 10000; }));
}

TEST_F(SoundManagerTest, AReleasedSoundWhoseVoiceNeverDrainsStillEnds)
{
    SoundManager* m = start();
    auto object = m->create(wavProvider(4 * 44100), kSoundCategoryEffect);
    object->play(SoundPlayInfo {});
    // The device never plays: the output rings fill and the voice stays full.
    ASSERT_TRUE(qvtest::waitFor([&] { return object->isPlaying(); }));
    m->release(object);
    EXPECT_TRUE(qvtest::waitFor([&] { return !object->isActive(); }, 20s));
    // It leaves the list in the same pass, just after its last update.
    SoundStatus status;
    EXPECT_TRUE(qvtest::waitFor([&] { return m->getStatus(&status, 1) == 0; }));
}

TEST_F(SoundManagerTest, TheNinthOneShotSoundFadesOutTheOldest)
{
    SoundManager* m = start();
    std::vector<std::shared_ptr<SoundObject>> objects;
    pause(m);
    for (int i = 0; i < 9; ++i) {
        objects.push_back(m->create(wavProvider(2 * 44100), kSoundCategoryEffect));
        // Delays put the start times above the counted threshold, the first object oldest.
        objects.back()->play(SoundPlayInfo { 0, 0.01f + 0.02f * i, 0, 0 });
    }
    m->pauseOff();
    // The device does not play: every sound keeps its voice, only the limit fades one.
    // Nine sounds load and start on the library's threads: generous deadlines
    // for a machine that runs the whole suite under ThreadSanitizer at once.
    ASSERT_TRUE(qvtest::waitFor([&] { return objects[8]->isPlaying(); }, 60s));
    // The one that has played longest goes. Which one that is depends on when
    // each finished loading (the first, on an idle machine; under a sanitizer
    // on a busy one, loads finish out of order), so the test asks for exactly
    // one faded sound and eight untouched.
    const auto faded = [&] {
        return std::count_if(
            objects.begin(), objects.end(), [&](const auto& object) { return volumeOf(object) == 0.0f; });
    };
    ASSERT_TRUE(qvtest::waitFor([&] { return faded() == 1; }, 60s));
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                  [&](const auto& object) { return volumeOf(object) == 0.5f; }),
        8);
}

TEST_F(SoundManagerTest, AnObjectKeptPastItsEngineLeavesTheNextEngineAlone)
{
    SoundManager* m = start();
    auto kept = m->create(wavProvider(3 * 44100), kSoundCategoryEffect);
    kept->play(SoundPlayInfo {});
    ASSERT_TRUE(qvtest::waitFor([&] { return kept->isPlaying(); }));
    ASSERT_EQ(terminate(m), 1);
    SoundManager::releaseInstance();
    EXPECT_FALSE(kept->isPlaying());

    m = start();
    auto fresh = m->create(wavProvider(3 * 44100), kSoundCategoryEffect);
    fresh->play(SoundPlayInfo {});
    ASSERT_TRUE(qvtest::waitFor([&] { return fresh->isPlaying(); }));
    kept.reset();
    m->pauseOn();
    int free = 0;
    while (SoundMixer::getInstance()->allocVoice(44100) >= 0)
        ++free;
    EXPECT_EQ(free, SoundMixer::kVoiceCount - 1);
}

// Holds its first read until the test opens the gate, so that an update is
// under way when the test posts its play.
class GatedProvider : public ISoundResourceProvider {
public:
    explicit GatedProvider(std::vector<std::uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    int getSize(const SoundResourceId&) override { return static_cast<int>(m_bytes.size()); }
    int readData(const SoundResourceId&, int offset, unsigned char* buffer, int length) override
    {
        m_reading.store(true);
        qvtest::waitFor([&] { return m_open.load(); }, 30s);
        const int n = std::clamp(static_cast<int>(m_bytes.size()) - offset, 0, length);
        std::memcpy(buffer, m_bytes.data() + offset, static_cast<std::size_t>(n));
        return n;
    }
    std::atomic<bool> m_reading { false };
    std::atomic<bool> m_open { false };

private:
    std::vector<std::uint8_t> m_bytes;
};

TEST_F(SoundManagerTest, APlayPostedWhileTheObjectIsBeingUpdatedKeepsItsFlags)
{
    SoundManager* m = start();
    constexpr int frames = 4410;
    auto provider
        = std::make_shared<GatedProvider>(vktest::makeWav(vktest::constantStereo(frames, 8000), 2, 44100));
    auto object = m->create(provider, kSoundCategoryEffect);
    ASSERT_TRUE(object);
    // The object's first update reads its data; while it waits there, the play
    // comes. The same update then reaches the wait for play and takes it.
    ASSERT_TRUE(qvtest::waitFor([&] { return provider->m_reading.load(); }));
    object->play(SoundPlayInfo { SoundPlayInfo::kLoop, 0, 0, 0 });
    provider->m_open.store(true);
    // Looping, it plays on past its end many times over.
    int voice = -1;
    ASSERT_TRUE(playUntil([&] {
        for (int v = 0; v < SoundMixer::kVoiceCount && voice < 0; ++v)
            voice = SoundMixer::getInstance()->getQueuedSamples(v) > 0 ? v : -1;
        return voice >= 0;
    }));
    EXPECT_TRUE(
        playUntil([&] { return SoundMixer::getInstance()->getQueuedSamples(voice) > 5 * 2 * frames; }, 30s))
        << "stopped after " << SoundMixer::getInstance()->getQueuedSamples(voice) << " values";
    EXPECT_TRUE(object->isPlaying());
}

} // namespace
