/*
 * Feeds in-memory WAV images to SoundDecoderWav and checks what open, decode, seek and close
 * answer for 16-bit PCM and IMA ADPCM. The images come from the content writers, and the damaged
 * ones are made by patching or cutting bytes. A typical test opens an image, pulls blocks until
 * decode stops giving a positive byte count, and compares the samples with the input. The decoder
 * keeps its position between calls, so a test that has already taken a block must seek back to 0
 * before it can compare the whole stream.
 */
#include "sound/decoder/SoundDecoderWav.h"

#include "OggVorbisFixture.h"
#include "content/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vk::sound::decoder {
namespace {

using content::WavChunk;
using content::WavFormat;

// Copies the samples in host byte order, which matches the little-endian order of WAV data only on
// a little-endian host.
std::vector<std::uint8_t> bytesOf(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> out(samples.size() * 2);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

// Collects samples from wherever the decoder stands until decode returns 0 or less. One SoundBlock
// is reused, so its samples are copied out before the next call. lastResult gets the result field
// left by the call that ended the loop.
std::vector<std::int16_t> decodeAll(ISoundDecoder& decoder, int* lastResult = nullptr)
{
    std::vector<std::int16_t> out;
    SoundBlock block;
    while (decoder.decode(block) > 0)
        out.insert(out.end(), block.buffer->samples(), block.buffer->samples() + block.sampleCount);
    if (lastResult)
        *lastResult = block.result;
    return out;
}

// Passes a bare pointer and size, so the vector must outlive any reading by the decoder; the tests
// declare the bytes before the decoder for that reason.
int openBytes(SoundDecoderWav& decoder, const std::vector<std::uint8_t>& file)
{
    return decoder.open(file.data(), static_cast<int>(file.size()));
}

TEST(SoundDecoderWav, PcmStereoComesBackInBlocksOf2048Frames)
{
    const auto pcm = vktest::sineWave(5000, 2, 44100);
    const auto file = content::writeWavPcm(pcm, 2, 44100);
    SoundDecoderWav decoder;
    ASSERT_EQ(openBytes(decoder, file), 1);
    EXPECT_EQ(decoder.getSampleRate(), 44100);
    EXPECT_EQ(decoder.getCodecKind(), kCodecWavePcm);
    SoundBlock block;
    // 2048 frames of 2 channels are 4096 samples or 8192 bytes: decode returns bytes, while
    // sampleCount counts both channels.
    ASSERT_EQ(decoder.decode(block), 8192);
    EXPECT_EQ(block.channelCode, kChannelStereo);
    EXPECT_EQ(block.sampleCount, 4096);
    EXPECT_EQ(block.sourceSampleCount, 4096);
    decoder.seek(0);
    int last = 0;
    // 5000 frames split into 2048, 2048 and 904, so the short last block must come through too.
    EXPECT_EQ(decodeAll(decoder, &last), pcm);
    EXPECT_EQ(last, kEndOfStream);
}

TEST(SoundDecoderWav, PcmMonoCarriesTheMonoCode)
{
    const auto pcm = vktest::sineWave(100, 1, 8000);
    const auto file = content::writeWavPcm(pcm, 1, 8000);
    SoundDecoderWav decoder;
    ASSERT_EQ(openBytes(decoder, file), 1);
    SoundBlock block;
    ASSERT_EQ(decoder.decode(block), 200);
    EXPECT_EQ(block.channelCode, kChannelMono);
}

TEST(SoundDecoderWav, RejectsWhatItCannotPlay)
{
    const auto data = bytesOf(vktest::sineWave(64, 2, 44100));
    const auto fmt = [](WavFormat f) { return content::wavFormatBytes(f); };
    auto shortFmt = fmt(WavFormat {});
    // A PCM format body has 16 bytes; at 14 the bits-per-sample field is gone.
    shortFmt.resize(14);
    std::vector<std::uint8_t> negative = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
    const auto good = fmt(WavFormat {});
    negative.insert(negative.end(), { 'f', 'm', 't', ' ', 16, 0, 0, 0 });
    negative.insert(negative.end(), good.begin(), good.end());
    // The little-endian size bytes 00 00 00 80 give 0x80000000, which is negative as a signed
    // 32-bit integer.
    negative.insert(negative.end(), { 'd', 'a', 't', 'a', 0, 0, 0, 0x80, 1, 2, 3, 4 });

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int expected;
    };
    // A file of one "fmt " chunk with this format and one "data" chunk.
    const auto withFormat = [&](WavFormat f) {
        return content::writeRiffWave(std::vector<WavChunk> { { "fmt ", fmt(f) }, { "data", data } });
    };
    // Without an acceptable format open gives -17, without data -18, and for a negative data size
    // -19. Stereo 16-bit frames take 4 bytes, so a block align of 2 is refused. Stereo IMA needs 8
    // bytes for its channel headers alone, and a mono IMA block of 65532 bytes would expand to
    // (65532 - 4) * 2 + 1 = 131057 samples.
    const std::vector<Case> cases = {
        { "8-bit PCM", withFormat({ 1, 2, 44100, 2, 8 }), -17 },
        { "3 channels", withFormat({ 1, 3, 44100, 6, 16 }), -17 },
        { "block align", withFormat({ 1, 2, 44100, 2, 16 }), -17 },
        { "rate 0", withFormat({ 1, 2, 0, 4, 16 }), -17 },
        { "format 3", withFormat({ 3, 2, 44100, 8, 32 }), -17 },
        { "IMA block without room for headers", withFormat({ 17, 2, 44100, 4, 4 }), -17 },
        { "IMA block beyond one buffer", withFormat({ 17, 1, 44100, 65532, 4 }), -17 },
        { "fmt of 14 bytes",
            content::writeRiffWave(std::vector<WavChunk> { { "fmt ", shortFmt }, { "data", data } }), -17 },
        { "no fmt", content::writeRiffWave(std::vector<WavChunk> { { "data", data } }), -17 },
        { "12 bytes", { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E' }, -17 },
        { "no data", content::writeRiffWave(std::vector<WavChunk> { { "fmt ", fmt(WavFormat {}) } }), -18 },
        { "negative data size", negative, -19 },
    };
    for (const Case& c : cases) {
        SoundDecoderWav decoder;
        EXPECT_EQ(openBytes(decoder, c.file), c.expected) << c.name;
    }
}

TEST(SoundDecoderWav, ChunkWalkHonoursPadBytesAndTheLastChunksWin)
{
    // The two data chunks differ in length and value, so the decoded samples show which one was
    // played.
    const auto first = bytesOf(std::vector<std::int16_t>(8, 111));
    const auto second = bytesOf(std::vector<std::int16_t>(6, -222));
    const auto file = content::writeRiffWave(std::vector<WavChunk> {
        { "fmt ", content::wavFormatBytes({ 1, 2, 22050, 4, 16 }) },
        { "LIST", { 1, 2, 3 } }, // odd: a pad byte follows
        { "data", first },
        { "fmt ", content::wavFormatBytes({ 1, 1, 11025, 2, 16 }) },
        { "fmt ", content::wavFormatBytes({ 1, 2, 0, 4, 16 }) }, // not accepted: the one before stays
        { "data", second },
    });
    SoundDecoderWav decoder;
    ASSERT_EQ(openBytes(decoder, file), 1);
    EXPECT_EQ(decoder.getSampleRate(), 11025);
    EXPECT_EQ(decodeAll(decoder), std::vector<std::int16_t>(6, -222));
}

TEST(SoundDecoderWav, DataClaimingMoreThanThePayloadIsCut)
{
    auto file = content::writeWavPcm(std::vector<std::int16_t>(100, 5), 2, 44100);
    // The 100 samples take the last 200 bytes, and the 4-byte size field sits just before them.
    // Setting its third byte to 0x10 turns 200 into 0x1000C8 = 1048776.
    const std::size_t sizeField = file.size() - 200 - 4;
    file[sizeField + 2] = 0x10; // claims about a megabyte more
    file.resize(file.size() - 3); // and the last frame is cut short too
    SoundDecoderWav decoder;
    ASSERT_EQ(openBytes(decoder, file), 1);
    int last = 0;
    // 197 data bytes remain, which hold 49 whole frames of 4 bytes, or 98 samples; the odd byte is
    // dropped.
    EXPECT_EQ(decodeAll(decoder, &last).size(), 98u); // whole frames only
    EXPECT_EQ(last, kEndOfStream);
}

TEST(SoundDecoderWav, PcmSeekLandsOnWholeFrames)
{
    const int rate = 44100;
    std::vector<std::int16_t> pcm(rate * 2 * 2);
    // Values stay within 16 bits and neighbours differ, so a seek that lands one sample off is
    // noticed.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(i % 30011);
    const auto file = content::writeWavPcm(pcm, 2, rate);
    SoundDecoderWav decoder;
    ASSERT_EQ(openBytes(decoder, file), 1);
    EXPECT_EQ(decoder.seek(0.5f), 1);
    SoundBlock block;
    ASSERT_GT(decoder.decode(block), 0);
    // 0.5 s * 44100 frames * 4 bytes = 88200, so sample 44100 comes first, with the value 44100 %
    // 30011 = 14089.
    EXPECT_EQ(block.buffer->samples()[0], pcm[88200 / 2]); // byte 88200 of the sample data
    // A time past the 2 seconds of data is still accepted; the end shows only at the next decode.
    EXPECT_EQ(decoder.seek(10.0f), 1);
    EXPECT_EQ(decoder.decode(block), kEndOfStream);
    EXPECT_EQ(decoder.seek(-1.0f), 1);
    EXPECT_EQ(decoder.decode(block), 8192);
    EXPECT_EQ(decoder.close(), 1);
    EXPECT_EQ(decoder.decode(block), kEndOfStream);
}

TEST(SoundDecoderWav, ImaStereoRoundTripsThroughOurEncoder)
{
    const int rate = 44100;
    // A stereo block of 2048 bytes has 8 header bytes and 2040 bytes of 4-bit codes: 2040 frames,
    // plus the one stored in the header. Three full blocks leave no padding, so the sizes can
    // match exactly.
    const auto pcm = vktest::sineWave(2041 * 3, 2, rate, 440.0, 8000.0);
    const auto file = content::writeWavImaAdpcm(pcm, 2, rate, 2048);
    SoundDecoderWav decoder;
    ASSERT_EQ(openBytes(decoder, file), 1);
    EXPECT_EQ(decoder.getCodecKind(), kCodecWaveIma);
    SoundBlock block;
    ASSERT_EQ(decoder.decode(block), 2041 * 2 * 2);
    EXPECT_EQ(block.sampleCount, 2041 * 2);
    EXPECT_EQ(block.channelCode, kChannelStereo);
    decoder.seek(0);
    const auto decoded = decodeAll(decoder);
    ASSERT_EQ(decoded.size(), pcm.size());
    double error = 0, signal = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        error += std::pow(decoded[i] - pcm[i], 2);
        signal += std::pow(double(pcm[i]), 2);
    }
    // IMA is lossy, so samples are not compared one by one; 25 dB allows error energy of about
    // 1/316 of the signal's.
    EXPECT_GT(10 * std::log10(signal / error), 25.0) << "signal to noise in dB";
    // Each block restarts from its stored first sample.
    EXPECT_EQ(decoded[2 * 2041], pcm[2 * 2041]);
}

TEST(SoundDecoderWav, ImaMonoSeekMovesByWholeBlocks)
{
    const int rate = 8000;
    const auto pcm = vktest::sineWave(505 * 10, 1, rate);
    const auto file = content::writeWavImaAdpcm(pcm, 1, rate, 256); // 505 frames per block
    SoundDecoderWav decoder;
    ASSERT_EQ(openBytes(decoder, file), 1);
    // 3.5 blocks are 1767.5 frames, about 0.22 s. Decoding can only start from a block header, so
    // playback begins at frame 1515.
    decoder.seek(505.0f * 3.5f / rate); // inside the fourth block: starts at it
    SoundBlock block;
    ASSERT_EQ(decoder.decode(block), 505 * 2);
    EXPECT_EQ(block.buffer->samples()[0], pcm[505 * 3]);
}

TEST(SoundDecoderWav, BrokenImaBlocksEndPlayback)
{
    const auto pcm = vktest::sineWave(505 * 2, 1, 8000);
    auto file = content::writeWavImaAdpcm(pcm, 1, 8000, 256);
    const std::size_t dataStart = file.size() - 512;
    {
        auto badIndex = file;
        // Byte 2 of a mono block header is the step index; the IMA step table runs from 0 to 88,
        // so 89 is the first value outside it.
        badIndex[dataStart + 256 + 2] = 89; // the second block's step index
        SoundDecoderWav decoder;
        ASSERT_EQ(openBytes(decoder, badIndex), 1);
        SoundBlock block;
        EXPECT_GT(decoder.decode(block), 0);
        EXPECT_EQ(decoder.decode(block), kEndOfStream);
    }
    {
        auto cut = file;
        // Only 246 of the block's 256 bytes remain, and none of them are played, whereas cut PCM
        // data still yields its whole frames.
        cut.resize(cut.size() - 10); // the second block is cut off
        SoundDecoderWav decoder;
        ASSERT_EQ(openBytes(decoder, cut), 1);
        SoundBlock block;
        EXPECT_GT(decoder.decode(block), 0);
        EXPECT_EQ(decoder.decode(block), kEndOfStream);
    }
}

} // namespace
} // namespace vk::sound::decoder
