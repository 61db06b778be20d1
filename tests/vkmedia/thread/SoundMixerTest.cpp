#include "sound/SoundMixer.h"

#include "platform/EndpointFactory.h"
#include "platform/MemoryEndpoint.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

using namespace vk;
using platform::MemoryEndpoint;
using sound::SoundMixer;
using sound::WaveBuffer;

std::shared_ptr<WaveBuffer> filled(int count, std::int16_t value)
{
    auto buffer = WaveBuffer::create(count);
    for (int i = 0; i < count; ++i)
        buffer->samples()[i] = value;
    return buffer;
}

class SoundMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        endpoint = std::make_shared<MemoryEndpoint>();
        platform::EndpointFactory::use(endpoint);
    }
    void start()
    {
        mixer = std::make_unique<SoundMixer>();
        int r = 0;
        for (int i = 0; i < 20 && r == 0; ++i)
            r = mixer->initialize(44100);
        ASSERT_EQ(r, 1);
        ASSERT_EQ(mixer->voiceCount(), SoundMixer::kVoiceCount);
    }
    void TearDown() override
    {
        mixer.reset();
        platform::EndpointFactory::use(nullptr);
    }

    // Mixes the voice until it is idle, then plays the device until a frame
    // that is not silent arrives; answers it.
    std::pair<std::int16_t, std::int16_t> firstFrameHeard(int voice)
    {
        while (!mixer->isVoiceIdle(voice))
            mixer->mixVoice(voice);
        std::pair<std::int16_t, std::int16_t> frame { 0, 0 };
        qvtest::waitFor([&] {
            endpoint->advance(441);
            const auto bytes = endpoint->takeCaptured();
            for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
                std::memcpy(&frame.first, bytes.data() + at, 2);
                std::memcpy(&frame.second, bytes.data() + at + 2, 2);
                if (frame.first != 0 || frame.second != 0)
                    return true;
            }
            return false;
        });
        // Let the rest of the block play out so the next case starts clean.
        for (int i = 0; i < 20; ++i) {
            endpoint->advance(441);
            endpoint->takeCaptured();
        }
        return frame;
    }

    std::shared_ptr<MemoryEndpoint> endpoint;
    std::unique_ptr<SoundMixer> mixer;
};

TEST_F(SoundMixerTest, PanSplitsStereoAndMonoBlocksBetweenTheSides)
{
    start();
    struct Case {
        int channels;
        float pan;
        std::int16_t left, right;
    };
    const Case cases[] = {
        { 2, -1.0f, 10000, 0 }, { 2, 0.0f, 5000, 5000 }, { 2, 1.0f, 0, 10000 }, { 1, -1.0f, 10000, 0 },
        { 1, 0.0f, 5000, 5000 }, { 1, 1.0f, 0, 10000 },
        { 2, -7.0f, 10000, 0 }, // out of range: held at the side, never amplified
    };
    const int voice = mixer->allocVoice(44100);
    ASSERT_GE(voice, 0);
    for (const Case& c : cases) {
        ASSERT_EQ(mixer->pushBlock(voice, 400, c.channels, c.pan, filled(400, 10000)), 1);
        const auto [left, right] = firstFrameHeard(voice);
        EXPECT_EQ(left, c.left) << c.channels << " channels, pan " << c.pan;
        EXPECT_EQ(right, c.right) << c.channels << " channels, pan " << c.pan;
    }
}

TEST_F(SoundMixerTest, SilentModeZeroesABlockWhenItIsQueued)
{
    start();
    mixer->silent.store(1);
    auto buffer = filled(256, 1234);
    const int voice = mixer->allocVoice(44100);
    ASSERT_EQ(mixer->pushBlock(voice, 256, 2, 0.0f, buffer), 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(buffer->samples()[i], 0) << i;
}

TEST_F(SoundMixerTest, PushBlockAnswersRingFullAndBadArguments)
{
    start();
    const int voice = mixer->allocVoice(44100);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(mixer->pushBlock(voice, 100, 2, 0.0f, filled(100, 1)), 1) << i;
    EXPECT_EQ(mixer->pushBlock(voice, 100, 2, 0.0f, filled(100, 1)), 0);
    EXPECT_EQ(mixer->pushBlock(voice, 0, 2, 0.0f, filled(100, 1)), -1);
    EXPECT_EQ(mixer->pushBlock(-1, 100, 2, 0.0f, filled(100, 1)), -2);
    EXPECT_EQ(mixer->getQueuedSamples(voice), 700);
}

TEST_F(SoundMixerTest, BlocksLongerThanTheDrainWindowPlayInWindows)
{
    start();
    const int voice = mixer->allocVoice(44100);
    ASSERT_EQ(mixer->pushBlock(voice, 10000, 2, 0.0f, filled(10000, 100)), 1);
    ASSERT_EQ(mixer->pushBlock(voice, 3000, 1, 0.0f, filled(3000, 100)), 1);
    int previous = 0;
    for (int pass = 0; pass < 20 && !mixer->isVoiceIdle(voice); ++pass) {
        mixer->mixVoice(voice);
        const int played = mixer->getPlayedSamples(voice);
        EXPECT_LE(played - previous, 4096);
        previous = played;
    }
    EXPECT_TRUE(mixer->isVoiceIdle(voice));
    // Mono values become frames: 3000 of them hand over 6000 values.
    EXPECT_EQ(mixer->getPlayedSamples(voice), 10000 + 6000);
}

TEST_F(SoundMixerTest, FlushedAudioCountsAsPlayed)
{
    start();
    const int voice = mixer->allocVoice(44100);
    mixer->pushBlock(voice, 1000, 2, 0.0f, filled(1000, 5));
    mixer->pushBlock(voice, 500, 1, 0.0f, filled(500, 5));
    mixer->flushVoice(voice);
    EXPECT_TRUE(mixer->isVoiceIdle(voice));
    EXPECT_EQ(mixer->getPlayedSamples(voice), 1000 + 1000);
    mixer->pushBlock(voice, 1000, 2, 0.0f, filled(1000, 5));
    mixer->clearVoiceQueue(voice);
    EXPECT_TRUE(mixer->isVoiceIdle(voice));
    EXPECT_EQ(mixer->getPlayedSamples(voice), 2000);
}

// Mixed blocks wait in their slots to be freed by the next block's queue; a
// voice given back keeps none once it has mixed its last.
TEST_F(SoundMixerTest, AGivenBackVoiceHoldsNoBlocksOnceItHasMixedThem)
{
    start();
    const int voice = mixer->allocVoice(44100);
    auto mixed = filled(100, 7);
    auto queued = filled(100, 7);
    ASSERT_EQ(mixer->pushBlock(voice, 100, 2, 0.0f, mixed), 1);
    while (!mixer->isVoiceIdle(voice))
        mixer->mixVoice(voice);
    ASSERT_EQ(mixer->pushBlock(voice, 100, 2, 0.0f, queued), 1);
    mixer->releaseVoice(voice);
    EXPECT_EQ(mixed.use_count(), 1) << "mixed before the voice was given back";
    EXPECT_EQ(queued.use_count(), 2) << "still to be mixed";
    while (!mixer->isVoiceIdle(voice))
        mixer->mixVoice(voice);
    EXPECT_EQ(queued.use_count(), 1) << "mixed after the voice was given back";
}

TEST_F(SoundMixerTest, VoicesWhoseStreamDidNotOpenAreNeverHandedOut)
{
    endpoint->failNextOpens(1);
    start();
    std::vector<int> voices;
    for (int i = 0; i < SoundMixer::kVoiceCount; ++i)
        voices.push_back(mixer->allocVoice(44100));
    EXPECT_EQ(voices.back(), -1);
    voices.pop_back();
    EXPECT_EQ(std::count(voices.begin(), voices.end(), 0), 0);
    std::sort(voices.begin(), voices.end());
    EXPECT_EQ(std::unique(voices.begin(), voices.end()), voices.end());
    // A voice given back is free again once its stream has nothing queued.
    mixer->releaseVoice(voices[4]);
    EXPECT_EQ(mixer->allocVoice(22050), voices[4]);
    EXPECT_EQ(mixer->getVoiceSourceRate(voices[4]), 22050);
}

TEST_F(SoundMixerTest, MixerThreadsHandTheirVoicesToTheOutput)
{
    start();
    mixer->startThreads(3);
    EXPECT_EQ(mixer->threadCount(), 3);
    const int voice = mixer->allocVoice(44100);
    ASSERT_EQ(mixer->pushBlock(voice, 2000, 2, 0.0f, filled(2000, 3000)), 1);
    EXPECT_TRUE(qvtest::waitFor([&] { return mixer->getPlayedSamples(voice) == 2000; }));
    // Termination is polled; on a loaded machine it takes as long as the
    // threads need to notice, so wait on it with a deadline, not a count.
    int r = 0;
    EXPECT_TRUE(qvtest::waitFor([&] { return (r = mixer->terminate()) != 0; }));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(mixer->threadCount(), 0);
    EXPECT_EQ(mixer->voiceCount(), 0);
}

// The mixer threads sleep between hand-overs: these wait on what they hand
// over, so a wake-up that never comes fails them at the deadline.
class SoundMixerWakeTest : public SoundMixerTest {
protected:
    static constexpr int kBlock = 4096; // one drain window, one output ring entry

    // Queues blocks on the voice as it takes them, while the device is not
    // played: the output ring fills up and refuses the next hand-over. Answers
    // the values queued.
    int fillUntilRefused(int voice)
    {
        int queued = 0;
        qvtest::waitFor([&] {
            while (mixer->pushBlock(voice, kBlock, 2, 0.0f, filled(kBlock, 1000)) == 1)
                queued += kBlock;
            // Seven entries in the output ring, one window waiting, the voice's ring full.
            return mixer->output().stream(voice).queuedEntries() == sound::OutputStream::kRingFull
                && !mixer->isVoiceIdle(voice) && mixer->getQueuedSamples(voice) >= 15 * kBlock;
        });
        return queued;
    }
    void stop()
    {
        int r = 0;
        EXPECT_TRUE(qvtest::waitFor([&] { return (r = mixer->terminate()) != 0; }));
        EXPECT_EQ(r, 1);
    }
};

TEST_F(SoundMixerWakeTest, ARefusedHandOverGoesThroughOnceTheDevicePlaysTheRingDown)
{
    start();
    mixer->startThreads(2);
    const int voice = mixer->allocVoice(44100);
    ASSERT_GE(voice, 0);
    const int queued = fillUntilRefused(voice);
    ASSERT_GT(queued, 0);
    const int before = mixer->getPlayedSamples(voice);
    EXPECT_LT(before, queued);
    // Played period by period, the ring drains and the thread hands over the rest.
    EXPECT_TRUE(qvtest::waitFor([&] {
        endpoint->advance(441);
        endpoint->takeCaptured();
        return mixer->getPlayedSamples(voice) == queued && mixer->isVoiceIdle(voice);
    })) << mixer->getPlayedSamples(voice)
        << " of " << queued;
    stop();
}

TEST_F(SoundMixerWakeTest, AVoiceThatRunsLowTakesWaitingVoicesWithRoomAlong)
{
    start();
    // The fills alone decide here: a retry at the deadline would hand the
    // early voice's room over before it runs low, and nothing would run low.
    mixer->setHandOverDeadline(std::chrono::hours(1));
    mixer->startThreads(2);
    const int early = mixer->allocVoice(44100);
    const int late = mixer->allocVoice(44100);
    ASSERT_GE(early, 0);
    ASSERT_GE(late, 0);
    const auto entries = [&](int voice) { return mixer->output().stream(voice).queuedEntries(); };
    const auto play = [&] {
        endpoint->advance(441);
        endpoint->takeCaptured();
    };
    // The early voice is two entries ahead of the late one, both refused.
    ASSERT_GT(fillUntilRefused(early), 0);
    ASSERT_TRUE(qvtest::waitFor([&] {
        play();
        return entries(early) <= sound::OutputStream::kRingFull - 2;
    }));
    ASSERT_GT(fillUntilRefused(late), 0);
    ASSERT_GT(entries(late), SoundMixer::kLowStreamEntries + SoundMixer::kTopUpEntries);
    const int earlyBefore = mixer->getPlayedSamples(early);
    const int lateBefore = mixer->getPlayedSamples(late);
    // Played until the early voice runs low and hands over again...
    ASSERT_TRUE(qvtest::waitFor([&] {
        if (mixer->getPlayedSamples(early) > earlyBefore)
            return true;
        play();
        return false;
    }));
    // ...the late one, far from low, hands over too, with no further period played.
    EXPECT_GT(entries(late), SoundMixer::kLowStreamEntries);
    EXPECT_TRUE(qvtest::waitFor([&] { return mixer->getPlayedSamples(late) > lateBefore; }));
    stop();
}

TEST_F(SoundMixerWakeTest, ARefusedHandOverUsesTheRoomLeftByADeviceThatStopped)
{
    start();
    mixer->setHandOverDeadline(std::chrono::milliseconds(50));
    mixer->startThreads(2);
    const int voice = mixer->allocVoice(44100);
    ASSERT_GE(voice, 0);
    ASSERT_GT(fillUntilRefused(voice), 0);
    // The device plays two entries of the ring, one period at a time, and
    // stops: the ring never runs low, so no fill wakes the waiting thread.
    ASSERT_TRUE(qvtest::waitFor([&] {
        endpoint->advance(441);
        endpoint->takeCaptured();
        return mixer->output().stream(voice).queuedEntries() == sound::OutputStream::kRingFull - 2;
    }));
    const int before = mixer->getPlayedSamples(voice);
    // The wait's deadline brings the retry that fills the room.
    EXPECT_TRUE(qvtest::waitFor([&] { return mixer->getPlayedSamples(voice) >= before + 2 * kBlock; }))
        << mixer->getPlayedSamples(voice) - before << " values handed over";
    EXPECT_EQ(mixer->output().stream(voice).queuedEntries(), sound::OutputStream::kRingFull);
    stop();
}

TEST_F(SoundMixerWakeTest, ABlockQueuedOnAnIdleVoiceWakesItsThread)
{
    start();
    mixer->startThreads(3);
    const int voice = mixer->allocVoice(44100);
    ASSERT_GE(voice, 0);
    // Rounds of one block after the thread has gone back to sleep.
    for (int round = 1; round <= 5; ++round) {
        ASSERT_EQ(mixer->pushBlock(voice, 1000, 2, 0.0f, filled(1000, 500)), 1);
        ASSERT_TRUE(qvtest::waitFor([&] { return mixer->getPlayedSamples(voice) == 1000 * round; }))
            << "round " << round;
        ASSERT_TRUE(qvtest::waitFor([&] {
            endpoint->advance(441);
            endpoint->takeCaptured();
            return mixer->output().stream(voice).queuedEntries() == 0;
        }));
    }
    stop();
}

TEST_F(SoundMixerWakeTest, ADeviceChangeWhileAHandOverWaitsReopensTheStreams)
{
    start();
    mixer->startThreads(1);
    const int voice = mixer->allocVoice(44100);
    ASSERT_GE(voice, 0);
    const int queued = fillUntilRefused(voice);
    const int opens = endpoint->openCount();
    endpoint->changeDefaultDevice("memory:1");
    // The fills notice the change; the waiting hand-over re-opens every stream
    // and what was queued reaches the new ones.
    EXPECT_TRUE(qvtest::waitFor([&] {
        endpoint->advance(441);
        endpoint->takeCaptured();
        return mixer->getPlayedSamples(voice) == queued;
    })) << mixer->getPlayedSamples(voice)
        << " of " << queued;
    EXPECT_EQ(endpoint->openCount(), opens + SoundMixer::kVoiceCount);
    stop();
}

} // namespace
