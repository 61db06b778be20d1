/*
 * Encodes sine tones to Ogg Vorbis in memory and decodes them again through SoundDecoderOgg. A
 * decoder is opened on the bytes, gives blocks until kEndOfStream, and may seek in between; a
 * refused or failed open leaves it closed. Stream state lives in an arena belonging to the
 * decoder, so the tests note its free bytes before open and expect the same number once the stream
 * is gone. Vorbis is lossy, so content is compared by correlation, but lengths must match exactly.
 */
#include "sound/decoder/SoundDecoderOgg.h"

#include "OggVorbisFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vk::sound::decoder {
namespace {

// Decodes from the current position to the end, so a caller that has already read a block must
// seek back first. A block's result is in bytes and its sampleCount in 16-bit values over all
// channels: 8192 bytes are 4096 values, or 2048 stereo frames.
std::vector<std::int16_t> decodeAll(ISoundDecoder& decoder, int* blocks = nullptr)
{
    std::vector<std::int16_t> out;
    // One block serves every call, so its samples are copied out before the next decode.
    SoundBlock block;
    int count = 0;
    while (decoder.decode(block) > 0) {
        EXPECT_LE(block.result, 8192);
        EXPECT_EQ(block.sampleCount, block.result / 2);
        EXPECT_EQ(block.sourceSampleCount, block.sampleCount);
        out.insert(out.end(), block.buffer->samples(), block.buffer->samples() + block.sampleCount);
        ++count;
    }
    // An error code would end the loop too; this makes sure that the stream really ran out.
    EXPECT_EQ(block.result, kEndOfStream);
    if (blocks)
        *blocks = count;
    return out;
}

// Correlation of a decoded tone with the original: lossy, but the same sound.
double similarity(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
{
    // Only the common length is compared, so callers that care about the length check it
    // separately.
    const std::size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Doubles hold the sums, since a few full-scale squares of about 2^30 would overflow an
        // int.
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    // Silence on either side would divide by zero; it counts as no similarity.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

TEST(SoundDecoderOgg, DecodesStereoToneInBlocksOfAtMost8192Bytes)
{
    const auto pcm = vktest::sineWave(44100, 2, 44100);
    const auto ogg = vktest::encodeOggVorbis(pcm, 2, 44100);
    ASSERT_FALSE(ogg.empty());
    auto decoder = std::make_unique<SoundDecoderOgg>();
    ASSERT_EQ(decoder->open(ogg.data(), static_cast<int>(ogg.size())), 1);
    EXPECT_EQ(decoder->getSampleRate(), 44100);
    EXPECT_EQ(decoder->getCodecKind(), kCodecOggVorbis);
    SoundBlock first;
    ASSERT_GT(decoder->decode(first), 0);
    EXPECT_EQ(first.channelCode, kChannelStereo);

    // Rewinds past the block taken above; otherwise the decoded length would fall short of pcm.
    ASSERT_EQ(decoder->seek(0.0f), 0);
    const auto decoded = decodeAll(*decoder);
    EXPECT_EQ(decoded.size(), pcm.size());
    EXPECT_GT(similarity(pcm, decoded), 0.95);
    EXPECT_EQ(decoder->close(), 1);
}

TEST(SoundDecoderOgg, MonoBlocksCarryTheMonoCode)
{
    const auto ogg = vktest::encodeOggVorbis(vktest::sineWave(22050, 1, 22050), 1, 22050);
    SoundDecoderOgg decoder;
    ASSERT_EQ(decoder.open(ogg.data(), static_cast<int>(ogg.size())), 1);
    EXPECT_EQ(decoder.getSampleRate(), 22050);
    SoundBlock block;
    ASSERT_GT(decoder.decode(block), 0);
    EXPECT_EQ(block.channelCode, kChannelMono);
}

TEST(SoundDecoderOgg, SeekLandsOnTheRequestedTime)
{
    const int rate = 44100;
    const auto ogg = vktest::encodeOggVorbis(vktest::sineWave(rate * 2, 2, rate), 2, rate);
    SoundDecoderOgg decoder;
    ASSERT_EQ(decoder.open(ogg.data(), static_cast<int>(ogg.size())), 1);
    ASSERT_EQ(decoder.seek(1.5f), 0);
    const auto rest = decodeAll(decoder);
    // Half the values are frames: a 2 s tone entered at 1.5 s leaves 0.5 * 44100 = 22050, give or
    // take 64.
    EXPECT_NEAR(static_cast<double>(rest.size()) / 2, rate * 0.5, 64);
}

TEST(SoundDecoderOgg, RejectsMoreThanTwoChannels)
{
    const auto ogg = vktest::encodeOggVorbis(vktest::sineWave(4410, 3, 44100), 3, 44100);
    ASSERT_FALSE(ogg.empty());
    SoundDecoderOgg decoder;
    EXPECT_EQ(decoder.open(ogg.data(), static_cast<int>(ogg.size())), -10);
}

// A refused stream leaves the decoder closed: nothing of the file before it
// (channels, rate, blocks) is answered, and its memory is given back.
TEST(SoundDecoderOgg, ARefusedStreamAfterAGoodOneLeavesTheDecoderClosed)
{
    const auto stereo = vktest::encodeOggVorbis(vktest::sineWave(4410, 2, 44100), 2, 44100);
    // The rate differs from the first stream's, so neither 44100 left over nor 22050 taken from
    // the refused file can pass for the expected 0.
    const auto three = vktest::encodeOggVorbis(vktest::sineWave(4410, 3, 22050), 3, 22050);
    SoundDecoderOgg decoder;
    // Taken before any open, this is the level that the arena must return to.
    const std::int64_t empty = decoder.arena()->freeBytes();
    ASSERT_EQ(decoder.open(stereo.data(), static_cast<int>(stereo.size())), 1);
    EXPECT_EQ(decoder.open(three.data(), static_cast<int>(three.size())), -10);
    EXPECT_EQ(decoder.getSampleRate(), 0);
    SoundBlock block;
    EXPECT_EQ(decoder.decode(block), kEndOfStream);
    // Seeking needs an open stream; without one the answer is this error, not the 0 of success.
    EXPECT_EQ(decoder.seek(0.0f), -7);
    EXPECT_EQ(decoder.arena()->freeBytes(), empty);
}

TEST(SoundDecoderOgg, MapsStreamErrors)
{
    const auto ogg = vktest::encodeOggVorbis(vktest::sineWave(4410, 2, 44100), 2, 44100);
    std::vector<std::uint8_t> garbage(4096, 0x5a);
    // 60 bytes hold the 58-byte first Ogg page with the identification header, but not the headers
    // that must follow it.
    std::vector<std::uint8_t> headOnly(ogg.begin(), ogg.begin() + 60);
    SoundDecoderOgg a, b, c;
    const std::int64_t empty = a.arena()->freeBytes();
    EXPECT_EQ(a.open(garbage.data(), static_cast<int>(garbage.size())), -2); // not Vorbis
    EXPECT_LT(b.open(headOnly.data(), static_cast<int>(headOnly.size())), 0);
    // A failed open gives back everything it took.
    EXPECT_EQ(a.arena()->freeBytes(), empty);
    EXPECT_EQ(b.arena()->freeBytes(), empty);
    EXPECT_LT(c.open(nullptr, 0), 0);
    SoundBlock block;
    EXPECT_EQ(c.decode(block), kEndOfStream);
}

TEST(SoundDecoderOgg, StreamMemoryStaysInsideTheObjectsArena)
{
    // Long, high-quality stereo: the biggest codebooks libvorbisenc writes.
    const auto ogg = vktest::encodeOggVorbis(vktest::sineWave(44100 * 3, 2, 48000), 2, 48000, 1.0f);
    SoundDecoderOgg decoder;
    ASSERT_TRUE(decoder.arena());
    const std::int64_t empty = decoder.arena()->freeBytes();
    ASSERT_EQ(decoder.open(ogg.data(), static_cast<int>(ogg.size())), 1);
    // The free space must drop by more than 4096 bytes, which shows that the stream's state was
    // taken from the arena and not from the general heap.
    EXPECT_LT(decoder.arena()->freeBytes(), empty - 4096) << "Tremor's state is not in the arena";
    const auto decoded = decodeAll(decoder);
    // 132300 frames of two channels make 264600 values; the 48000 rate affects the duration, not
    // the count.
    EXPECT_EQ(decoded.size(), static_cast<std::size_t>(44100 * 3 * 2));
    decoder.close();
    // Everything the stream took came back, and coalesced into one block.
    EXPECT_EQ(decoder.arena()->freeBytes(), empty);
    // A single free block also rules out fragmentation, which the byte count alone would not show.
    EXPECT_EQ(decoder.arena()->freeBlockCount(), 1);
}

TEST(SoundDecoderOgg, CreateDecoderChoosesByFirstBytes)
{
    const auto ogg = vktest::encodeOggVorbis(vktest::sineWave(4410, 2, 44100), 2, 44100);
    auto decoder = createDecoder(ogg.data(), static_cast<int>(ogg.size()));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->getCodecKind(), kCodecOggVorbis);
    // The tag RIFF at byte 0 and WAVE at byte 8 are enough for the choice, even with a size field
    // of zero and no chunks after it.
    const std::uint8_t riff[] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
    ASSERT_TRUE(createDecoder(riff, sizeof riff));
    const std::uint8_t riffNotWave[] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ' };
    EXPECT_FALSE(createDecoder(riffNotWave, sizeof riffNotWave));
    // Two bytes are too few to hold either tag, so no decoder is chosen.
    EXPECT_FALSE(createDecoder(riff, 2));
}

} // namespace
} // namespace vk::sound::decoder
