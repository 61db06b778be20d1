// The one test on a real ALSA PCM: the "null" device, which takes every frame
// and plays nothing, so it runs on machines without sound hardware.

#include "platform/AlsaEndpoint.h"
#include "platform/EndpointFactory.h"
#include "vkmedia/SoundManager.h"
#include "vkmedia/SoundResourceProviderMemory.h"

#include "SoundDataFixture.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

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

} // namespace
