// Movie audio: the ring that carries a movie's Vorbis track to a mixer
// stream voice, and the audio interface that is the clip's clock.

#include "TheoraFixture.h"
#include "VectorDataSource.h"
#include "movie/DefaultAudioInterface.h"
#include "movie/DefaultAudioInterfaceFactory.h"
#include "movie/MovieAudioRing.h"
#include "platform/EndpointFactory.h"
#include "platform/MemoryEndpoint.h"
#include "sound/SoundMixer.h"
#include "theora/TheoraVideoClip.h"
#include "vkmedia/SoundCategory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vk;
using movie::MovieAudioRing;
using sound::SoundMixer;

namespace {

// Runs decoded PCM through a movie's audio ring and checks what reaches the mixer voice. The
// fixture puts a memory endpoint in place before it starts the mixer, and takes them down in the
// reverse order. The ring tests insert blocks by hand, then look at the oldest block or submit and
// inspect what is left. The last test lets a real clip feed the ring through its audio interface
// and checks the clock that results.
class MovieAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::EndpointFactory::use(std::make_shared<platform::MemoryEndpoint>());
        mixer = SoundMixer::createInstance();
        int r = 0;
        // A result of 0 means initialization is still under way, so the call is repeated, at most
        // 20 times; the assert below accepts 1 as success.
        for (int i = 0; i < 20 && r == 0; ++i)
            r = mixer->initialize(44100);
        ASSERT_EQ(r, 1);
    }
    void TearDown() override
    {
        // The mixer goes first, while the endpoint it was started on is still installed.
        SoundMixer::releaseInstance();
        platform::EndpointFactory::use(nullptr);
    }

    // One block of n samples per channel with every sample at value.
    static void insert(MovieAudioRing& ring, int n, int value)
    {
        // Callers pass multiples of 512, since the ring shifts samples down by 9 bits: 512 * 11 is
        // stored as 11.
        std::vector<int> left(static_cast<std::size_t>(n), value), right(static_cast<std::size_t>(n), value);
        int* pcm[2] = { left.data(), right.data() };
        ring.insert(pcm, n);
    }

    SoundMixer* mixer = nullptr;
};

} // namespace

TEST_F(MovieAudioTest, SamplesAreShiftedAndLimitedToSixteenBits)
{
    MovieAudioRing ring(22050, 1);
    // With the 9-bit shift, 1 << 24 becomes 32768 and is limited to 32767, while -(1 << 24)
    // becomes -32768, which just fits. 1 << 23 gives 16384.
    std::vector<int> samples = { 1 << 24, -(1 << 24), 512, -512, 0, 1 << 23 };
    int* pcm[1] = { samples.data() };
    ring.insert(pcm, static_cast<int>(samples.size()));
    int values = 0;
    auto block = ring.oldest(values);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(values, 6);
    const std::vector<std::int16_t> expected = { 32767, -32768, 1, -1, 0, 16384 };
    EXPECT_EQ(std::vector<std::int16_t>(block->samples(), block->samples() + 6), expected);
}

TEST_F(MovieAudioTest, StereoInterleavesAndGrowsTheEntry)
{
    // 3000 samples in each of two channels make 6000 interleaved values, more than the 4096 an
    // entry starts with. Even positions hold left (7), odd ones right (-3).
    MovieAudioRing ring(22050, 2);
    std::vector<int> left(3000, 512 * 7), right(3000, -512 * 3);
    int* pcm[2] = { left.data(), right.data() };
    ring.insert(pcm, 3000);
    int values = 0;
    auto block = ring.oldest(values);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(values, 6000);
    EXPECT_EQ(block->capacity(), 6000) << "the 4096-value buffer was replaced";
    EXPECT_EQ(block->samples()[0], 7);
    EXPECT_EQ(block->samples()[1], -3);
    EXPECT_EQ(block->samples()[5999], -3);
}

TEST_F(MovieAudioTest, AFullRingDropsNewBlocks)
{
    // Every voice is taken, so nothing drains the ring.
    std::vector<int> voices;
    // The loop ends at the first negative voice number. The numbers are kept so that one voice can
    // be handed back later.
    for (int v; (v = mixer->allocVoice(44100)) >= 0;)
        voices.push_back(v);
    MovieAudioRing ring(22050, 1);
    EXPECT_EQ(ring.voice(), -1);
    for (int i = 0; i < 300; ++i)
        insert(ring, 16, 512 * (i + 1));
    // Of the 300 blocks, 255 fit and the later 45 are dropped; the oldest block still holding 1
    // shows that nothing queued was overwritten.
    EXPECT_EQ(ring.count(), 255);
    int values = 0;
    EXPECT_EQ(ring.oldest(values)->samples()[0], 1) << "the first block is kept";

    // Without a voice the ring empties itself at each submit; a voice can be
    // had later.
    ring.submit();
    EXPECT_EQ(ring.count(), 0);
    EXPECT_FALSE(ring.acquireVoice());
    mixer->releaseVoice(voices.back());
    EXPECT_TRUE(ring.acquireVoice());
    EXPECT_GE(ring.voice(), 0);
}

TEST_F(MovieAudioTest, BlocksAreScaledOnceUnlessLegacy)
{
    mixer->categoryVolume[sound::kSoundCategoryMovie].store(0.5f);
    for (int legacy : { 0, 1 }) {
        mixer->legacy.store(legacy);
        MovieAudioRing ring(44100, 1);
        ASSERT_GE(ring.voice(), 0);
        std::vector<int> samples = { 512 * 101, -512 * 101, 512 * 3 };
        int* pcm[1] = { samples.data() };
        ring.insert(pcm, 3);
        int values = 0;
        // The block is held across submit because the volume is applied to its samples there, when
        // the ring has already let go of it.
        auto block = ring.oldest(values);
        ring.submit();
        EXPECT_EQ(ring.count(), 0);
        EXPECT_EQ(ring.submittedSamples(), 3);
        // At volume 0.5, 101 becomes 50.5 and is cut to 50, -101 to -50 and 3 to 1, so fractions
        // drop toward zero. In legacy mode submit leaves the samples as they are.
        const std::vector<std::int16_t> expected
            = legacy ? std::vector<std::int16_t> { 101, -101, 3 } : std::vector<std::int16_t> { 50, -50, 1 };
        EXPECT_EQ(std::vector<std::int16_t>(block->samples(), block->samples() + 3), expected) << legacy;
    }
    mixer->legacy.store(0);
}

TEST_F(MovieAudioTest, ABlockTheMixerSharesIsNeverWritten)
{
    MovieAudioRing ring(44100, 1);
    ASSERT_GE(ring.voice(), 0);
    insert(ring, 8, 512 * 11);
    int values = 0;
    const auto first = ring.oldest(values);
    // The voice takes its seven blocks; the rest wait in the ring.
    for (int i = 1; i < 7; ++i)
        insert(ring, 8, 512 * 11);
    ring.submit();
    ASSERT_EQ(ring.count(), 0);
    // Around the ring until the write index is back at the first entry.
    for (int i = 0; i < MovieAudioRing::kEntries; ++i)
        insert(ring, 8, 512 * 99);
    // Reusing the buffer of the first entry would show 99 here.
    EXPECT_EQ(first->samples()[0], 11) << "the queued block kept its samples";
}

TEST_F(MovieAudioTest, TheInterfaceIsTheClipsClock)
{
    vktest::TheoraFixtureOptions o;
    o.frames = 30;
    o.audioChannels = 2;
    o.audioRate = 22050;
    movie::DefaultAudioInterfaceFactory factory;
    theora::TheoraVideoClip clip(nullptr, &factory);
    ASSERT_TRUE(clip.load(vktest::sourceOf(vktest::encodeTheora(o)), 2, 4, false));
    auto* audio = dynamic_cast<movie::DefaultAudioInterface*>(clip.audioInterface());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(clip.clock(), audio);
    EXPECT_EQ(audio->rate(), 22050);
    ASSERT_GE(audio->ring().voice(), 0);

    // Decoding is called by hand, so the ring holds audio before the first update moves it to the
    // voice.
    clip.decodeNextFrame();
    clip.decodeAudio();
    EXPECT_GT(audio->ring().count(), 0);
    clip.update(0.1f);
    EXPECT_FLOAT_EQ(clip.clock()->getTime(), 0.1f);
    EXPECT_GT(mixer->getQueuedSamples(audio->ring().voice()), 0) << "the update fed the voice";
    // 0.1 s plus 5 s would pass the end of the 30-frame, one-second movie, so the clock stops at
    // 1.0.
    clip.update(5.0f);
    EXPECT_FLOAT_EQ(clip.clock()->getTime(), 1.0f) << "held at the duration";

    clip.clock()->seek(0.5f);
    EXPECT_FLOAT_EQ(clip.clock()->getTime(), 0.5f);
    EXPECT_EQ(audio->ring().count(), 0);
    // The fraction is dropped before multiplying: 0.5 s counts as 0 seconds, hence 0 samples and
    // not 11025.
    EXPECT_EQ(audio->ring().submittedSamples(), 0) << "whole seconds of the seek time times the rate";
    EXPECT_EQ(audio->releaseStreamVoice(), 0);
    EXPECT_EQ(audio->ring().voice(), -1);
    EXPECT_TRUE(audio->acquireStreamVoice());
}
