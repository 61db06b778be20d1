// A fixed scene of sounds rendered through the whole engine to the memory
// device, compared byte for byte with what the engine rendered before its
// threads were reworked for speed. Every gain in the scene has settled before
// the sound that carries it plays (immediate volumes, a fade that has ended,
// ducking that has reached its level), every sound fits the output rings, and
// the device plays only once everything is queued and only after the driver
// has refilled every stream: so the rendering does not depend on how the
// threads are scheduled.

#include "vkmedia/SoundManager.h"

#include "platform/EndpointFactory.h"
#include "platform/MemoryEndpoint.h"
#include "sound/SoundMixer.h"
#include "sound/WorkSignal.h"
#include "vkmedia/SoundResourceProviderMemory.h"

#include "SoundDataFixture.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace vk::sound;
using vk::platform::AudioFormat;
using vk::platform::MemoryEndpoint;
using namespace std::chrono_literals;

// A signal that is neither silent nor periodic within a block.
std::vector<std::int16_t> signal(int frames, int channels, int seed)
{
    std::vector<std::int16_t> out;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out.push_back(
                static_cast<std::int16_t>(((f * (37 + seed) + c * 1234 + seed * 999) % 6000 - 3000) * 3));
    return out;
}

std::shared_ptr<ISoundResourceProvider> wav(int frames, int channels, int rate, int seed)
{
    auto bytes = vktest::makeWav(signal(frames, channels, seed), channels, rate);
    return std::make_shared<SoundResourceProviderMemory>(bytes.data(), static_cast<int>(bytes.size()), true);
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

int streamsHoldingAudio()
{
    SoundMixer* mixer = SoundMixer::getInstance();
    int n = 0;
    for (int i = 0; i < SoundMixer::kVoiceCount; ++i)
        n += mixer->output().stream(i).queuedEntries() > 0 ? 1 : 0;
    return n;
}

struct SceneCase {
    const char* what;
    AudioFormat format;
    int period;
    std::uint64_t digest; // of what the engine rendered before the rework
};

class SoundSceneRender : public ::testing::TestWithParam<SceneCase> {
protected:
    void TearDown() override
    {
        if (SoundManager* m = SoundManager::getInstance()) {
            qvtest::waitFor([&] { return m->doTerminate() != 0; }, 30s);
            while (SoundManager::getInstance())
                SoundManager::releaseInstance();
        }
        vk::platform::EndpointFactory::use(nullptr);
    }

    // Plays the object and waits until all of it lies in the output: one more
    // stream holds audio and the object has given its voice back.
    void playWhole(const std::shared_ptr<SoundObject>& object)
    {
        ASSERT_TRUE(object);
        const int before = streamsHoldingAudio();
        object->play(SoundPlayInfo { 0, 0, 0, 0 });
        ASSERT_TRUE(qvtest::waitFor(
            [&] { return streamsHoldingAudio() == before + 1 && !object->isPlaying() && object->isActive(); },
            20s));
    }
    // Waits until the object's gain has reached its end (a fade, the duck
    // factor): near it, then two more passes, after which it is exact.
    static void settle(const std::shared_ptr<SoundObject>& object, float gain)
    {
        ASSERT_TRUE(qvtest::waitFor([&] {
            SoundStatus status;
            object->getStatus(&status);
            return std::fabs(status.volume - gain) < 1e-4f;
        }));
        for (int i = 0; i < 2; ++i) {
            const std::uint64_t from = WorkSignal::instance().passes();
            WorkSignal::instance().post();
            ASSERT_TRUE(qvtest::waitFor([&] { return WorkSignal::instance().passes() > from; }));
        }
    }
};

TEST_P(SoundSceneRender, RendersTheSameBytesAsBefore)
{
    const SceneCase& c = GetParam();
    auto endpoint = std::make_shared<MemoryEndpoint>(c.format, c.period);
    vk::platform::EndpointFactory::use(endpoint);
    SoundManager::createInstance(nullptr, -1);
    SoundManager* m = SoundManager::getInstance();
    ASSERT_TRUE(qvtest::waitFor([&] { return m->doInitialize(44100) != 0; }, 30s));
    m->setMasterVolume(0.9f);
    m->setCategoryVolume(kSoundCategoryEffect, 0.5f);
    m->setLayerVolume(5, 0.6f);
    m->setVoiceAutoDuckingMode(true, 0.4f);
    m->enable3d(true);

    // Each sound reaches its voice after the one before has given its voice
    // back, so voices (and the order in which the device sums them) are fixed.
    std::vector<std::shared_ptr<SoundObject>> objects;
    auto add = [&](int frames, int channels, int rate, SoundCategory category) {
        objects.push_back(
            m->create(wav(frames, channels, rate, static_cast<int>(objects.size()) + 1), category));
        return objects.back();
    };
    auto panned = add(9000, 2, 44100, kSoundCategoryMusic);
    panned->setVolume(0.8f, 0);
    panned->setPan(-0.5f);
    playWhole(panned);

    auto stretched = add(6000, 2, 44100, kSoundCategoryMusic);
    stretched->setSpeed(0.5f);
    stretched->setLayer(5);
    playWhole(stretched);

    auto placed = add(6000, 1, 44100, kSoundCategoryEffect);
    placed->enable3d(true);
    placed->setPosition(SoundVector { 3.0f, 0.0f, 4.0f });
    playWhole(placed);

    // From here on a voice is listed: everything else is ducked, once the
    // duck factor has moved to its level.
    auto voice = add(4000, 2, 44100, kSoundCategoryVoice);
    voice->setVolume(0.9f, 0);
    playWhole(voice);

    auto ducked = add(8000, 2, 44100, kSoundCategoryMusic);
    settle(ducked, 0.5f * 0.9f * 0.4f);
    playWhole(ducked);

    auto faded = add(5000, 1, 22050, kSoundCategoryEffect);
    faded->setVolume(0.3f, 0.02f);
    faded->setPan(0.25f);
    settle(faded, 0.3f * 0.5f * 0.9f * 0.4f);
    playWhole(faded);

    std::vector<std::uint8_t> rendered;
    constexpr int kPeriods = 35;
    for (int p = 0; p < kPeriods; ++p) {
        ASSERT_TRUE(qvtest::waitFor([&] { return endpoint->streamsFull(); })) << "period " << p;
        endpoint->advance(c.period);
        const auto bytes = endpoint->takeCaptured();
        rendered.insert(rendered.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(rendered.size(), static_cast<std::size_t>(kPeriods) * c.period * c.format.blockAlign);
    // The two periods the streams start with are silent; the scene follows.
    const std::size_t lead = static_cast<std::size_t>(2 * c.period) * c.format.blockAlign;
    for (std::size_t i = 0; i < lead; ++i)
        ASSERT_EQ(rendered[i], 0) << c.what << " byte " << i;
    std::size_t audible = 0;
    for (std::size_t i = lead; i < rendered.size(); ++i)
        audible += rendered[i] != 0 ? 1 : 0;
    EXPECT_GT(audible, (rendered.size() - lead) / 2) << c.what;
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(fnv1a(rendered)));
    EXPECT_EQ(fnv1a(rendered), c.digest) << c.what << ": rendered " << text;
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundSceneRender,
    ::testing::Values(
        SceneCase { "16-bit 44100 Hz", AudioFormat::make(vk::platform::kFormatPcm, 2, 44100, 16), 441,
            0xe50bafca229cba2bull },
        SceneCase { "float 48000 Hz", AudioFormat::make(vk::platform::kFormatFloat, 2, 48000, 32), 480,
            0xc6eb25fd4b4eabe0ull }));

} // namespace
