// The exported interface as the game uses it: this program sees only
// vkmedia/include and links only libvkmedia.so. Sounds play through the
// memory output device, which the test plays period by period and reads back.

#include "vkmedia/SoundManager.h"
#include "vkmedia/SoundObject.h"
#include "vkmedia/SoundOutputDevice.h"
#include "vkmedia/SoundResourceProviderMemory.h"
#include "vkmedia/VcdKeys.h"

#include "content/VcdWriter.h"

#include "OggVorbisFixture.h"
#include "SoundDataFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

using namespace vk::sound;
using Clock = std::chrono::steady_clock;

constexpr int kRate = SoundOutputDevice::kMemoryRate;
constexpr int kPeriod = 441;

std::shared_ptr<ISoundResourceProvider> memoryProvider(std::vector<std::uint8_t> bytes)
{
    return std::make_shared<SoundResourceProviderMemory>(bytes.data(), static_cast<int>(bytes.size()), true);
}

// What the mixer makes of x at object volume times category volume gain and pan 0.
std::int16_t expected(std::int16_t x, float gain)
{
    const auto g = static_cast<std::int16_t>(std::trunc(gain * x));
    return static_cast<std::int16_t>(g * 0.5f);
}

class SoundApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundOutputDevice::select(SoundOutputDevice::kMemory);
        SoundManager::createInstance(nullptr, 16 << 20);
        manager = SoundManager::getInstance();
        ASSERT_NE(manager, nullptr);
        int r = 0;
        for (int i = 0; i < 100 && r == 0; ++i)
            r = manager->doInitialize(44100);
        ASSERT_EQ(r, 1);
    }

    void TearDown() override
    {
        if (!manager)
            return;
        // Polled as the game does, with a short pause between steps.
        // A deadline, not a count of steps, so a loaded machine passes.
        int r = 0;
        const auto until = Clock::now() + std::chrono::seconds(30);
        while ((r = manager->doTerminate()) == 0 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(r, 1);
        SoundManager::releaseInstance();
        EXPECT_EQ(SoundManager::getInstance(), nullptr);
        SoundOutputDevice::select(SoundOutputDevice::kAutomatic);
    }

    // Plays the device a period at a time and keeps the frames that are not
    // silent, until done() holds or 60 s have passed (a loaded machine under
    // ThreadSanitizer starves the library's threads).
    bool playUntil(const std::function<bool()>& done)
    {
        const auto until = Clock::now() + std::chrono::seconds(60);
        std::vector<std::int16_t> buffer(4096);
        while (Clock::now() < until) {
            SoundOutputDevice::advanceMemory(kPeriod);
            for (int n; (n = SoundOutputDevice::readMemory(buffer.data(), 4096)) > 0;) {
                buffer.resize(static_cast<std::size_t>(n));
                const auto sound = vktest::dropSilence(buffer);
                heard.insert(heard.end(), sound.begin(), sound.end());
                silentFrames += (buffer.size() - sound.size()) / 2;
                buffer.resize(4096);
            }
            if (done())
                return true;
            std::this_thread::yield();
        }
        return done();
    }

    bool playFrames(std::size_t frames)
    {
        return playUntil([&] { return heard.size() >= frames * 2; });
    }

    float statusVolume(const std::shared_ptr<SoundObject>& object)
    {
        SoundStatus status;
        object->getStatus(&status);
        return status.volume;
    }

    SoundManager* manager = nullptr;
    std::vector<std::int16_t> heard; // the frames that were not silent
    std::size_t silentFrames = 0; // and how many were
};

TEST_F(SoundApiTest, WavPlaysOnceValueByValueAndTheObjectFinishes)
{
    constexpr int frames = 6000;
    auto object = manager->create(
        memoryProvider(vktest::makeWav(vktest::stereoRamp(frames), 2, kRate)), kSoundCategoryEffect);
    ASSERT_TRUE(object);
    object->play(SoundPlayInfo { SoundPlayInfo::kReleaseWhenDone, 0, 0, 0 });

    ASSERT_TRUE(playFrames(frames));
    ASSERT_TRUE(playUntil([&] { return !object->isActive(); }));
    ASSERT_EQ(heard.size(), std::size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        const std::int16_t l = vktest::rampLeft(f);
        ASSERT_EQ(heard[2 * f], expected(l, 0.5f)) << "frame " << f;
        ASSERT_EQ(heard[2 * f + 1], expected(static_cast<std::int16_t>(-l), 0.5f)) << "frame " << f;
    }
    // A finished object leaves the list in the pass of its last update.
    SoundStatus status[4];
    EXPECT_TRUE(playUntil([&] { return manager->getStatus(status, 4) == 0; }));
}

TEST_F(SoundApiTest, CategoryVolumeScalesWhatArrives)
{
    manager->setCategoryVolume(kSoundCategoryMusic, 0.5f);
    EXPECT_FLOAT_EQ(manager->getCategoryVolume(kSoundCategoryMusic), 0.5f);
    constexpr int frames = 3000;
    auto object = manager->create(
        memoryProvider(vktest::makeWav(vktest::stereoRamp(frames), 2, kRate)), kSoundCategoryMusic);
    ASSERT_TRUE(object);
    object->play(SoundPlayInfo { SoundPlayInfo::kReleaseWhenDone, 0, 0, 0 });
    ASSERT_TRUE(playFrames(frames));
    for (int f = 0; f < frames; ++f)
        ASSERT_EQ(heard[2 * f], expected(vktest::rampLeft(f), 0.25f)) << "frame " << f;
}

TEST_F(SoundApiTest, OggPlaysAtTheLevelAndLengthItWasEncodedWith)
{
    constexpr int frames = 22050;
    std::vector<std::int16_t> tone;
    for (int f = 0; f < frames; ++f) {
        const auto v = static_cast<std::int16_t>(8000 + 4000 * std::sin(2 * M_PI * 220.0 * f / kRate));
        tone.push_back(v);
        tone.push_back(v);
    }
    const auto ogg = vktest::encodeOggVorbis(tone, 2, kRate, 0.5f);
    ASSERT_FALSE(ogg.empty());
    auto object = manager->create(memoryProvider(ogg), kSoundCategoryEffect);
    ASSERT_TRUE(object);
    object->play(SoundPlayInfo { SoundPlayInfo::kReleaseWhenDone, 0, 0, 0 });
    ASSERT_TRUE(playUntil([&] { return !object->isActive(); }));
    // What is still in the output's buffers after the voice was given back.
    playUntil([&] { return heard.size() >= std::size_t(frames) * 2; });

    SoundStatus status[1];
    EXPECT_TRUE(playUntil([&] { return manager->getStatus(status, 1) == 0; }));
    EXPECT_NEAR(static_cast<double>(heard.size()) / 2, frames, frames * 0.01);
    // The tone's middle, 8000 at a gain of 0.25, within the codec's error.
    double sum = 0;
    for (std::size_t i = 0; i < heard.size(); i += 2)
        sum += heard[i];
    EXPECT_NEAR(sum / (heard.size() / 2), 2000.0, 60.0);
    const auto [low, high] = std::minmax_element(heard.begin() + 2000, heard.end() - 2000);
    EXPECT_NEAR(*high, 3000, 150);
    EXPECT_NEAR(*low, 1000, 150);
}

TEST_F(SoundApiTest, VcdLoopsBetweenItsLoopPointsUntilNobodyHoldsIt)
{
    constexpr int frames = 4000, loopStart = 1000, loopEnd = 3000;
    auto vcd = vktest::makeVcd(vktest::makeWav(vktest::stereoRamp(frames), 2, kRate), loopEnd, loopStart);
    auto object = manager->create(memoryProvider(vcd), kSoundCategoryMusic);
    ASSERT_TRUE(object);
    object->play(SoundPlayInfo {});

    constexpr int total = loopEnd + 3 * (loopEnd - loopStart);
    ASSERT_TRUE(playFrames(total));
    for (int f = 0; f < total; ++f) {
        const int source = f < loopEnd ? f : loopStart + (f - loopEnd) % (loopEnd - loopStart);
        ASSERT_EQ(heard[2 * f], expected(vktest::rampLeft(source), 0.5f)) << "frame " << f;
    }
    EXPECT_TRUE(object->isPlaying());

    // Dropping the last outside reference stops a loop by loop points.
    std::weak_ptr<SoundObject> watch = object;
    object.reset();
    ASSERT_TRUE(playUntil([&] { return watch.expired(); }));
}

TEST_F(SoundApiTest, VoicesDuckTheOtherCategories)
{
    manager->setVoiceAutoDuckingMode(true, 0.3f);
    auto effect = manager->create(
        memoryProvider(vktest::makeWav(vktest::constantStereo(4410, 16000), 2, kRate)), kSoundCategoryEffect);
    ASSERT_TRUE(effect);
    effect->play(SoundPlayInfo { SoundPlayInfo::kLoop, 0, 0, 0 });
    ASSERT_TRUE(playFrames(2000));
    EXPECT_EQ(heard.back(), 4000);

    // The duck runs on the library's own clock while the test drives the
    // device, so the voice loops until the test stops it: it outlasts the
    // duck however loaded the machine is.
    auto voice = manager->create(
        memoryProvider(vktest::makeWav(vktest::constantStereo(kRate, 8000), 2, kRate)), kSoundCategoryVoice);
    ASSERT_TRUE(voice);
    voice->play(SoundPlayInfo { SoundPlayInfo::kLoop | SoundPlayInfo::kReleaseWhenDone, 0, 0, 0 });
    ASSERT_TRUE(playUntil([&] { return std::abs(statusVolume(effect) - 0.15f) < 1e-4f; }));
    EXPECT_FLOAT_EQ(statusVolume(voice), 0.5f);
    // The ducked effect (1200), under the voice (2000) where both streams
    // were filled for the same period (a loaded machine leaves one of them
    // empty at times, so either is proof).
    heard.clear();
    ASSERT_TRUE(playUntil([&] {
        return std::find_if(heard.begin(), heard.end(), [](std::int16_t v) {
            return std::abs(v - 1200) <= 2 || std::abs(v - 3200) <= 2;
        }) != heard.end();
    }));

    // Once the voice has gone, the effect comes back up.
    voice->stop(0.0f);
    ASSERT_TRUE(playUntil([&] { return !voice->isActive(); }));
    ASSERT_TRUE(playUntil([&] { return statusVolume(effect) == 0.5f; }));
    heard.clear();
    ASSERT_TRUE(playUntil([&] { return !heard.empty() && heard.back() == 4000; }));
}

TEST_F(SoundApiTest, AnInaudibleLayerFadesItsSoundsOutAndBackIn)
{
    auto effect = manager->create(
        memoryProvider(vktest::makeWav(vktest::constantStereo(4410, 16000), 2, kRate)), kSoundCategoryEffect);
    ASSERT_TRUE(effect);
    effect->setLayer(5);
    EXPECT_EQ(effect->getLayer(), 5);
    effect->play(SoundPlayInfo { SoundPlayInfo::kLoop, 0, 0, 0 });
    ASSERT_TRUE(playFrames(2000));
    EXPECT_EQ(heard.back(), 4000);

    // Out, until the gain is 0; then back in, until the full value is heard
    // again. The fades move by the library's clock while the test drives the
    // device, so how far each block gets depends on the load; what is heard is
    // always a fade down, silence, and a fade up, with nothing loud between.
    const std::size_t outAt = heard.size();
    const std::size_t silentBefore = silentFrames;
    manager->setAudibleByLayer(5, false);
    ASSERT_TRUE(playUntil([&] { return statusVolume(effect) == 0.0f; }));
    manager->setAudibleByLayer(5, true);
    ASSERT_TRUE(playUntil([&] { return statusVolume(effect) == 0.5f; }));
    // Blocks queued before the fade still play at the full value: wait for the
    // dip (fainter frames, or silent ones) and the full value after it.
    std::size_t lowest = outAt;
    ASSERT_TRUE(playUntil([&] {
        for (std::size_t i = lowest; i < heard.size(); i += 2)
            lowest = std::abs(heard[i]) < std::abs(heard[lowest]) ? i : lowest;
        const bool dipped
            = (lowest < heard.size() && std::abs(heard[lowest]) < 4000) || silentFrames > silentBefore;
        return dipped && heard.size() > lowest + 2 && heard.back() == 4000;
    })) << "it never went down and back up";
    lowest = outAt;
    for (std::size_t i = outAt; i < heard.size(); i += 2)
        lowest = std::abs(heard[i]) < std::abs(heard[lowest]) ? i : lowest;
    for (std::size_t i = outAt + 2; i < heard.size(); i += 2) {
        if (i <= lowest)
            ASSERT_LE(std::abs(heard[i]), std::abs(heard[i - 2])) << "fading out, at " << i - outAt;
        else
            ASSERT_GE(heard[i], heard[i - 2]) << "fading in, at " << i - outAt;
    }
    EXPECT_TRUE(effect->isPlaying());
}

} // namespace

// The key tables are one setting for the whole library; ctest runs each test
// in its own process, so the tables set here reach no other test.
TEST_F(SoundApiTest, AScrambledVcdPlaysWithTheKeyTablesTheGameGave)
{
    // Tables of our own, unlike the library's defaults.
    zek::crypto::BlockCipher::InitialTable table {};
    std::vector<std::uint8_t> tableBytes;
    std::uint32_t state = 12345;
    for (std::uint32_t& word : table) {
        state = state * 1664525u + 1013904223u;
        word = state;
        for (int shift = 24; shift >= 0; shift -= 8)
            tableBytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    std::vector<std::uint8_t> constant(16384);
    for (std::size_t i = 0; i < constant.size(); ++i)
        constant[i] = static_cast<std::uint8_t>(i * 7 + 3);

    constexpr int frames = 3000;
    content::VcdLayout layout;
    layout.seed = std::array<std::uint8_t, 12> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    const auto vcd = content::writeVcd(vktest::makeWav(vktest::stereoRamp(frames), 2, kRate), layout,
        content::VcdKeyTables { table, constant });
    ASSERT_TRUE(vcd.has_value());

    EXPECT_FALSE(setVcdKeyTables(tableBytes.data(), tableBytes.size() - 4, constant.data(), constant.size()));
    EXPECT_FALSE(setVcdKeyTables(tableBytes.data(), tableBytes.size(), constant.data(), constant.size() - 1));
    ASSERT_TRUE(setVcdKeyTables(tableBytes.data(), tableBytes.size(), constant.data(), constant.size()));

    auto object = manager->create(memoryProvider(*vcd), kSoundCategoryMusic);
    ASSERT_TRUE(object);
    object->play(SoundPlayInfo {});
    ASSERT_TRUE(playFrames(2000));
    for (int f = 0; f < 2000; ++f)
        ASSERT_EQ(heard[2 * f], expected(vktest::rampLeft(f), 0.5f)) << "frame " << f;
}
