// Tests on a real ALSA PCM: the "null" device, which takes every frame and
// plays nothing, so they run on machines without sound hardware; and the
// device thread over a scripted PCM that vanishes and comes back.

#include "platform/AlsaEndpoint.h"
#include "platform/EndpointFactory.h"
#include "vkmedia/SoundManager.h"
#include "vkmedia/SoundResourceProviderMemory.h"

#include "SoundDataFixture.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace vk;
using namespace std::chrono_literals;

TEST(AlsaNullDevice, PlaysASoundToItsEndOnTheNullPcm)
{
    auto endpoint = platform::AlsaEndpoint::open("null");
    ASSERT_TRUE(endpoint) << "ALSA cannot open its null PCM";
    platform::EndpointFactory::use(endpoint);

    sound::SoundManager::createInstance(nullptr, -1);
    sound::SoundManager* m = sound::SoundManager::getInstance();
    int r = 0;
    for (int i = 0; i < 100 && r == 0; ++i)
        r = m->doInitialize(44100);
    ASSERT_EQ(r, 1);
    // A second of sound: more than the output's buffers hold, so it ends only as the PCM plays.
    auto wav = vktest::makeWav(vktest::stereoRamp(44100), 2, 44100);
    auto object = m->create(
        std::make_shared<sound::SoundResourceProviderMemory>(wav.data(), static_cast<int>(wav.size()), true),
        sound::kSoundCategoryEffect);
    object->play(sound::SoundPlayInfo { sound::SoundPlayInfo::kReleaseWhenDone, 0, 0, 0 });
    const long long before = endpoint->framesWritten();
    EXPECT_TRUE(qvtest::waitFor([&] { return !object->isActive(); }, 20s));
    EXPECT_GT(endpoint->framesWritten(), before + 24000);

    EXPECT_TRUE(qvtest::waitFor([&] { return (r = m->doTerminate()) != 0; }, 30s));
    EXPECT_EQ(r, 1);
    sound::SoundManager::releaseInstance();
    platform::EndpointFactory::use(nullptr);
}

// Recovery from an under-run on the null PCM leaves it writable.
TEST(AlsaNullDevice, RecoversFromAnUnderRunAndWritesOn)
{
    int period = 0;
    auto pcm = platform::AlsaPcm::open("null", &period);
    ASSERT_TRUE(pcm) << "ALSA cannot open its null PCM";
    ASSERT_GT(period, 0);
    std::vector<std::uint8_t> frames(static_cast<std::size_t>(period) * 4, 0);
    EXPECT_EQ(pcm->write(frames.data(), period), period);
    EXPECT_EQ(pcm->recover(-EPIPE), 0);
    EXPECT_EQ(pcm->recover(-ESTRPIPE), 0);
    platform::PcmPeriodWriter writer(4, 4 * period);
    EXPECT_EQ(writer.push(*pcm, frames.data(), period), platform::PcmPeriodWriter::Outcome::Written);
    EXPECT_EQ(writer.writtenFrames(), period);
}

// A PCM that takes a few periods, then has vanished.
class VanishingPcm : public platform::IPcm {
public:
    long write(const std::uint8_t*, long count) override { return writes++ < 3 ? count : -ENODEV; }
    int recover(int error) override { return error; }
    int writes = 0;
};

class CountingPcm : public platform::IPcm {
public:
    explicit CountingPcm(std::atomic<long long>* taken)
        : m_taken(taken)
    {
    }
    long write(const std::uint8_t*, long count) override
    {
        m_taken->fetch_add(count);
        return count;
    }
    int recover(int) override { return 0; }

private:
    std::atomic<long long>* m_taken;
};

class DeviceNotes : public platform::IAudioNotification {
public:
    void onDefaultDeviceChanged(const std::string& deviceId) override
    {
        std::lock_guard lock(mutex);
        ids.push_back(deviceId);
    }
    std::vector<std::string> seen()
    {
        std::lock_guard lock(mutex);
        return ids;
    }
    std::mutex mutex;
    std::vector<std::string> ids;
};

// A vanished device is the device-change notice: the old streams fail their
// acquires, the device is opened again and the output is told of a new id.
TEST(AlsaNullDevice, AVanishedDeviceIsOpenedAgainAndTheOutputIsTold)
{
    std::atomic<int> opens { 0 };
    std::atomic<long long> taken { 0 };
    DeviceNotes notes; // outlives the endpoint that calls it
    auto endpoint = std::make_shared<platform::AlsaEndpoint>(
        std::make_unique<VanishingPcm>(),
        [&]() -> std::unique_ptr<platform::IPcm> {
            // Still gone at the first try.
            if (opens.fetch_add(1) == 0)
                return nullptr;
            return std::make_unique<CountingPcm>(&taken);
        },
        480, "test");
    endpoint->registerNotification(&notes);
    const platform::AudioFormat format = platform::AudioFormat::make(platform::kFormatPcm, 2, 48000, 16);
    auto old = endpoint->openStream(format);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->deviceId(), "alsa:test");

    ASSERT_TRUE(qvtest::waitFor([&] { return !notes.seen().empty(); }, 10s));
    EXPECT_EQ(notes.seen().front(), "alsa:test#2");
    EXPECT_EQ(endpoint->defaultDeviceId(), "alsa:test#2");
    EXPECT_EQ(endpoint->reopenCount(), 1);
    EXPECT_GE(opens.load(), 2);
    EXPECT_EQ(old->acquire(1), nullptr);
    EXPECT_EQ(old->acquireFailure(), platform::AcquireFailure::DeviceInvalidated);
    auto fresh = endpoint->openStream(format);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->deviceId(), "alsa:test#2");
    EXPECT_NE(fresh->acquire(1), nullptr);
    fresh->release(1, true);
    EXPECT_TRUE(qvtest::waitFor([&] { return taken.load() > 0; }, 10s)) << "the new PCM is written";
    endpoint->unregisterNotification(&notes);
}

} // namespace
