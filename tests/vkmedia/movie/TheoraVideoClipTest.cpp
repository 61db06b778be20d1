// The video clip driven step by step on the test thread: loading, the
// duration scan, decoding into the queue, timing and dropping, the end of the
// data, restart, auto-restart and seeking. (The decode thread is covered in
// tests/vkmedia/thread.)

#include "theora/TheoraVideoClip.h"
#include "LogCapture.h"
#include "OggVorbisFixture.h"
#include "TheoraFixture.h"
#include "VectorDataSource.h"
#include "theora/TheoraAudioInterface.h"
#include "theora/TheoraAudioInterfaceFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace vk::theora;
using vktest::countOf;
using vktest::LogCapture;
using vktest::TheoraFixtureOptions;

namespace {

// Output mode numbers as bytesPerPixel and convertFrame take them: four, three and one byte a
// pixel.
constexpr int kRgbx = 2;
constexpr int kRgb = 1;
constexpr int kLuma = 7;

using vktest::numberedFrames;

int lumaNumber(const TheoraVideoFrame& f)
{
    // This works only for clips loaded with kLuma, where the first byte of the buffer is the luma
    // of pixel 0.
    return vktest::numberOfLuma(f.pixels()[0]);
}

std::unique_ptr<TheoraVideoClip> loadClip(const std::vector<std::uint8_t>& bytes, int mode, int slots,
    TheoraAudioInterfaceFactory* factory = nullptr, bool powerOfTwo = false)
{
    // The clip is returned whether or not the load succeeded, so that tests can examine refused
    // files too; callers check isLoaded. A factory that is passed in has to outlive the clip.
    auto clip = std::make_unique<TheoraVideoClip>(nullptr, factory);
    clip->load(vktest::sourceOf(bytes), mode, slots, powerOfTwo);
    return clip;
}

// Decodes until the queue is full or the data ends; returns the last result.
int fill(TheoraVideoClip& clip)
{
    // decodeNextFrame returns 1 when it queued a frame, 0 when no slot is free and -1 at the end
    // of the data or without a loaded clip. The guard ends the loop if a fault keeps the result at
    // 1.
    int r = 1;
    for (int guard = 0; guard < 10000 && r == 1; ++guard)
        r = clip.decodeNextFrame();
    return r;
}

// The fixture with the identification header's frame size in macroblocks
// replaced (the first page holds only that header).
std::vector<std::uint8_t> withFrameMacroblocks(int mbWidth, int mbHeight)
{
    auto bytes = vktest::encodeTheora(TheoraFixtureOptions {});
    // An Ogg page header has 27 fixed bytes, the last of which counts the entries of the segment
    // table that follows. With one entry the packet starts at byte 28.
    const std::size_t packet = 27 + bytes[26];
    // The identification header opens with a type byte, the six letters "theora" and three version
    // bytes, so the frame width is at offset 10 and the height at 12. Both are 16 bits, high byte
    // first: 256 is stored as 1, 0.
    bytes[packet + 10] = static_cast<std::uint8_t>(mbWidth >> 8);
    bytes[packet + 11] = static_cast<std::uint8_t>(mbWidth);
    bytes[packet + 12] = static_cast<std::uint8_t>(mbHeight >> 8);
    bytes[packet + 13] = static_cast<std::uint8_t>(mbHeight);
    // The checksum of a page covers its contents, so it must be recomputed after the bytes change.
    // Otherwise the Ogg layer would discard the page and the size check would not be reached.
    vktest::fixOggChecksums(bytes);
    return bytes;
}

} // namespace

TEST(TheoraVideoClip, SlotsAreSizedByTheOutputMode)
{
    TheoraFixtureOptions o;
    o.width = 320;
    o.height = 240;
    o.frames = 2;
    const auto bytes = vktest::encodeTheora(o);
    struct Case {
        int mode;
        bool powerOfTwo;
        std::size_t bytes;
        int stride;
    };
    // 320 * 240 pixels take 307200 bytes at four bytes and 230400 at three. The power-of-two
    // option rounds the stride from 320 up to 512 but leaves the height at 240.
    const Case cases[] = {
        { kRgbx, false, 307200, 320 },
        { kRgb, false, 230400, 320 },
        { kRgbx, true, 512 * 240 * 4, 512 },
    };
    for (const Case& c : cases) {
        auto clip = loadClip(bytes, c.mode, 3, nullptr, c.powerOfTwo);
        ASSERT_TRUE(clip->isLoaded());
        EXPECT_EQ(clip->stride(), c.stride);
        EXPECT_EQ(clip->frameQueue().size(), 3);
        // Buffer sizes are read from a decoded frame, so the queue has to be filled first.
        fill(*clip);
        TheoraVideoFrame* f = clip->frameQueue().frontReady();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->bufferSize(), c.bytes) << "mode " << c.mode;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f->pixels()) % 128, 0u);
    }
}

TEST(TheoraVideoClip, LoadReadsSizesRateAndDuration)
{
    auto o = numberedFrames(45);
    o.fpsNumerator = 15;
    auto clip = loadClip(vktest::encodeTheora(o), kRgbx, 4);
    ASSERT_TRUE(clip->isLoaded());
    EXPECT_EQ(clip->width(), 64);
    EXPECT_EQ(clip->height(), 48);
    EXPECT_EQ(clip->picWidth(), 64);
    EXPECT_EQ(clip->fpsNumerator(), 15);
    EXPECT_EQ(clip->fpsDenominator(), 1);
    EXPECT_EQ(clip->frameCount(), 45);
    // 45 frames at 15 fps.
    EXPECT_FLOAT_EQ(clip->duration(), 3.0f);
    EXPECT_EQ(clip->name(), "memory.ogv");
    // The clock is running right after the load, but it stays at 0 until update moves it.
    EXPECT_FALSE(clip->clock()->isPaused());
    EXPECT_EQ(clip->clock()->getTime(), 0.0f);
}

TEST(TheoraVideoClip, DurationScanWidensItsWindow)
{
    // Padding after the last Theora page moves it away from the end.
    struct Case {
        int distance; // bytes from the start of the last Theora page to the end
        int windows; // windows read before the duration was found
        bool found;
    };
    // Each window reaches 4096 bytes further back from the end. A page 10000 bytes away is missed
    // by the second window, 8192 bytes, and found by the third; 45000 lies beyond the tenth, which
    // reaches 40960.
    const Case cases[] = {
        { 0, 1, true },
        { 10000, 3, true }, // the third window, 12288 bytes
        { 45000, 10, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance);
        auto o = numberedFrames(20);
        std::vector<std::uint8_t> bytes = vktest::encodeTheora(o);
        if (c.distance > 0) {
            // Aim the padding so that the distance comes out as asked.
            o.paddingBytes = c.distance;
            bytes = vktest::encodeTheora(o);
            // Padding brings page headers of its own, so the distance differs from the bytes
            // requested. The first encoding measures that difference and the second corrects for
            // it: if 10000 bytes came out as 10100, the padding would become 9900.
            const int measured = static_cast<int>(bytes.size() - vktest::lastTheoraPageOffset(bytes));
            o.paddingBytes += c.distance - measured;
            bytes = vktest::encodeTheora(o);
        }
        const int size = static_cast<int>(bytes.size());
        auto source = vktest::sourceOf(bytes);
        // load takes ownership of the source, so a plain pointer is kept to read its seek record.
        // It is valid as long as the clip holds the source.
        auto* observed = source.get();
        LogCapture log;
        TheoraVideoClip clip(nullptr, nullptr);
        ASSERT_TRUE(clip.load(std::move(source), kRgbx, 2, false));
        const std::string text = log.text();
        std::vector<int> expected;
        // The scan seeks to the start of each window and stops at the first one that shows the
        // last page. For a file smaller than the window the start is held at 0.
        for (int w = 1; w <= c.windows; ++w)
            expected.push_back(std::max(0, size - 4096 * w));
        expected.push_back(0); // the rewind after the scan
        EXPECT_EQ(observed->seeks(), expected);
        if (c.found) {
            EXPECT_FLOAT_EQ(clip.duration(), 20.0f / 30.0f);
            EXPECT_EQ(clip.frameCount(), 20);
            EXPECT_EQ(countOf(text, "memory.ogv: file duration is 0.667 seconds\n"), 1) << text;
        } else {
            // An unknown duration does not fail the load: the clip is usable, with -1 for the
            // duration and 0 for the frame count.
            EXPECT_EQ(clip.duration(), -1.0f);
            EXPECT_EQ(clip.frameCount(), 0);
            EXPECT_EQ(countOf(text, "memory.ogv: unable to determine file duration!\n"), 1) << text;
        }
    }
}

TEST(TheoraVideoClip, FilesWithoutTheoraStayUnloaded)
{
    const auto vorbis = vktest::encodeOggVorbis(vktest::sineWave(22050, 1, 22050), 1, 22050);
    std::vector<std::uint8_t> noise(20000);
    // The multiplication spreads the index over the bits, which gives bytes without a visible
    // pattern that are the same on every run.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    // An empty file, data that is no Ogg stream, and a valid Ogg stream that holds only Vorbis.
    const std::vector<std::uint8_t> files[] = { {}, noise, vorbis };
    for (const auto& bytes : files) {
        auto clip = loadClip(bytes, kRgbx, 4);
        EXPECT_FALSE(clip->isLoaded());
        EXPECT_EQ(clip->decodeNextFrame(), -1);
        EXPECT_EQ(clip->getNextFrame(), nullptr);
        // An unloaded clip has no frames whose end could finish it, so isDone goes by the time
        // passed to update: 2.9 s is not enough, 3.1 s is.
        clip->update(2.9f);
        EXPECT_FALSE(clip->isDone());
        clip->update(0.2f);
        EXPECT_TRUE(clip->isDone()) << "after more than 3 s of updates";
    }
}

TEST(TheoraVideoClip, OversizedFramesAreRefused)
{
    // 256 macroblocks make 4096 pixels, the largest accepted; 0xffff would
    // overflow int arithmetic for the slot size.
    auto fits = loadClip(withFrameMacroblocks(256, 3), kRgbx, 2);
    EXPECT_TRUE(fits->isLoaded());
    EXPECT_EQ(fits->width(), 4096);
    // 257 macroblocks are 4112 pixels, just above the limit. 0xffff are 1048560 pixels each way,
    // and their product does not fit in 32 bits.
    for (int mb : { 257, 0xffff }) {
        LogCapture log;
        auto clip = loadClip(withFrameMacroblocks(mb, mb), kRgbx, 16);
        EXPECT_FALSE(clip->isLoaded()) << mb;
        // The refusal comes before the queue is sized, so no slots are left behind.
        EXPECT_EQ(clip->frameQueue().size(), 0);
        EXPECT_NE(log.text().find("refused"), std::string::npos);
    }
}

TEST(TheoraVideoClip, FramesDecodeInOrderWithTheirTimes)
{
    auto clip = loadClip(vktest::encodeTheora(numberedFrames(20)), kLuma, 8);
    ASSERT_EQ(fill(*clip), 0) << "stops when every slot is in use";
    EXPECT_EQ(clip->frameQueue().readyCount(), 8);
    for (int n = 0; n < 8; ++n) {
        TheoraVideoFrame* f = clip->frameQueue().frontReady();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->number, n);
        EXPECT_FLOAT_EQ(f->time, (n + 1) / 30.0f) << "a frame's time is the end of its display";
        EXPECT_EQ(lumaNumber(*f), n);
        clip->frameQueue().pop();
    }
    // Popping freed all eight slots, and decoding goes on with frame 8 instead of starting over.
    EXPECT_EQ(fill(*clip), 0);
    EXPECT_EQ(clip->frameQueue().frontReady()->number, 8);
}

TEST(TheoraVideoClip, OtherPixelFormatsConvertWithTheirOwnChroma)
{
    for (th_pixel_fmt format : { TH_PF_420, TH_PF_422, TH_PF_444 }) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        TheoraFixtureOptions o;
        o.pixelFormat = format;
        o.frames = 3;
        // Left half red (Y 81, Cb 90, Cr 240), right half blue (41, 240, 110).
        o.sample = [format](int, int p, int x, int) -> std::uint8_t {
            // x counts samples of the plane. In 4:2:0 and 4:2:2 the chroma planes are 32 samples
            // wide for 64 pixels, so x is doubled to compare with the middle of the picture; luma
            // and 4:4:4 chroma use x as it is.
            const bool left = (format == TH_PF_444 || p == 0 ? x : x * 2) < 32;
            return p == 0 ? (left ? 81 : 41) : p == 1 ? (left ? 90 : 240) : (left ? 240 : 110);
        };
        auto clip = loadClip(vktest::encodeTheora(o), kRgb, 2);
        ASSERT_TRUE(clip->isLoaded());
        fill(*clip); // identical pictures come as duplicate packets: one frame
        ASSERT_NE(clip->frameQueue().frontReady(), nullptr);
        const unsigned char* px = clip->frameQueue().frontReady()->pixels();
        // Byte offset of row 20 at 64 pixels of three bytes. Columns 8 and 56 lie well inside
        // their halves, away from the colour edge at 32.
        const int row = 20 * 64 * 3;
        const unsigned char* red = px + row + 8 * 3;
        const unsigned char* blue = px + row + 56 * 3;
        // The codec is lossy, so the colours are compared with a margin of 6.
        EXPECT_NEAR(red[0], 254, 6);
        EXPECT_NEAR(red[1], 0, 6);
        EXPECT_NEAR(red[2], 0, 6);
        EXPECT_NEAR(blue[0], 0, 6);
        EXPECT_NEAR(blue[1], 0, 6);
        EXPECT_NEAR(blue[2], 255, 6);
    }
}

TEST(TheoraVideoClip, FramesUpToATenthLateAreShown)
{
    // 10 fps: frame n is due at (n + 1) / 10 s.
    auto o = numberedFrames(30);
    o.fpsNumerator = 10;
    auto clip = loadClip(vktest::encodeTheora(o), kLuma, 16);
    ASSERT_EQ(fill(*clip), 0);
    struct Step {
        float advance;
        int shown; // -1: none
        int dropped; // total so far
    };
    // Advances add up, so the clock reads 0, 0.1, 0.19, 0.25, 0.25 and 0.75. At 0.75 frame 5, due
    // at 0.6, is 0.15 late and goes, while frame 6 is only 0.05 late.
    const Step steps[] = {
        { 0.0f, -1, 0 }, // frame 0 is due at 0.1
        { 0.1f, 0, 0 }, { 0.09f, 0, 0 }, // 0.09 late: still shown
        { 0.06f, 1, 1 }, // t 0.25: frame 0 is 0.15 late and goes
        { 0.0f, 1, 1 }, // shown again until it is late
        { 0.5f, 6, 6 }, // t 0.75: frames 1 to 5 go, frame 6 (0.7) is shown
    };
    for (const Step& s : steps) {
        clip->update(s.advance);
        // Asking again does not use the frame up: it stays at the front of the queue until it is
        // more than a tenth late.
        TheoraVideoFrame* f = clip->getNextFrame();
        SCOPED_TRACE(testing::Message() << "t " << clip->clock()->getTime());
        EXPECT_EQ(f ? f->number : -1, s.shown);
        EXPECT_EQ(clip->droppedFrames(), s.dropped);
    }
    clip->clock()->pause();
    clip->update(1.0f);
    EXPECT_FLOAT_EQ(clip->clock()->getTime(), 0.75f) << "a paused clock stands";
    // elapsed adds up every update, also while the clock is paused: 0.75 + 1.0.
    EXPECT_FLOAT_EQ(clip->elapsed(), 1.75f);
}

TEST(TheoraVideoClip, FramesBehindTheClockArePreDropped)
{
    auto clip = loadClip(vktest::encodeTheora(numberedFrames(30)), kLuma, 4);
    // The clock moves before anything has been decoded, so the first frames are already over when
    // the decoder reaches them.
    clip->update(0.5f);
    LogCapture log;
    // A single call passes over all the frames that are behind the clock and returns 1 only once
    // frame 14 is in the queue.
    ASSERT_EQ(clip->decodeNextFrame(), 1);
    const std::string text = log.text();
    // Frames 0 to 13 end by 0.467 s; frame 14 ends at 0.5, not before the clock.
    EXPECT_EQ(countOf(text, "memory.ogv: pre-dropped frame "), 14) << text;
    EXPECT_EQ(countOf(text, "memory.ogv: pre-dropped frame 13\n"), 1);
    EXPECT_EQ(clip->frameQueue().frontReady()->number, 14);
    EXPECT_EQ(clip->droppedFrames(), 14);
    // Frames dropped before conversion count as consumed as well, although they never took a slot.
    EXPECT_EQ(clip->consumedFrames(), 14);
}

TEST(TheoraVideoClip, TheEndShowsTheLastFrameThenIsDone)
{
    auto clip = loadClip(vktest::encodeTheora(numberedFrames(10)), kLuma, 30);
    // There are 30 slots for 10 frames, so the queue cannot fill up and the loop runs until the
    // data ends. The limit of 40 keeps it finite.
    int r = 0;
    for (int i = 0; i < 40 && r != -1; ++i)
        r = clip->decodeNextFrame();
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(clip->endOfData());
    EXPECT_EQ(clip->frameQueue().readyCount(), 10);
    EXPECT_FALSE(clip->isDone()) << "ready frames are left";

    clip->restart();
    EXPECT_TRUE(clip->endOfData()) << "restart at the end of the data does nothing";
    EXPECT_EQ(clip->frameQueue().readyCount(), 10);

    // At 5 s all ten frames are late. The first nine are dropped, but the last one is still handed
    // out, and doing so takes it off the ready ones; with the data at its end this makes the clip
    // done.
    clip->update(5.0f);
    TheoraVideoFrame* last = clip->getNextFrame();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->number, 9);
    EXPECT_EQ(lumaNumber(*last), 9);
    EXPECT_EQ(clip->frameQueue().readyCount(), 0);
    EXPECT_TRUE(clip->isDone());
    EXPECT_EQ(clip->getNextFrame(), nullptr);
}

TEST(TheoraVideoClip, RestartRewindsToTheFirstFrame)
{
    auto clip = loadClip(vktest::encodeTheora(numberedFrames(40)), kLuma, 4);
    clip->update(0.6f);
    fill(*clip);
    // Frame 17 ends at 18 / 30 = 0.6 s, right at the clock, so rounding decides whether it or
    // frame 18 comes first.
    ASSERT_GE(clip->frameQueue().frontReady()->number, 17);
    clip->restart();
    EXPECT_EQ(clip->clock()->getTime(), 0.0f);
    EXPECT_EQ(clip->frameQueue().readyCount(), 0);
    // restart has finished its work when it returns: no restart flag and no seek target are left
    // for the next decode.
    EXPECT_FALSE(clip->restarted());
    EXPECT_EQ(clip->seekTarget(), -1.0f);
    fill(*clip);
    TheoraVideoFrame* f = clip->frameQueue().frontReady();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->number, 0);
    EXPECT_EQ(lumaNumber(*f), 0);
}

TEST(TheoraVideoClip, SeekLandsOnAKeyframeAndSkipsUpToIt)
{
    // Keyframes every 16 frames; pages of one frame each, or of three (then
    // most packets carry no granule of their own).
    for (int perPage : { 1, 3 }) {
        SCOPED_TRACE(testing::Message() << perPage << " frames a page");
        auto o = numberedFrames(70);
        o.framesPerPage = perPage;
        auto clip = loadClip(vktest::encodeTheora(o), kLuma, 4);
        ASSERT_TRUE(clip->isLoaded());
        // 1.71 * 30 = 51.3, which is frame 51, and the last multiple of 16 up to 51 is 48.
        clip->setSeekTarget(1.71f); // frame 51; its keyframe is 48
        LogCapture log;
        // The seek only positions the stream and sets the clock. The target stays at -2 until the
        // next decode finds a keyframe and puts it back to -1, so performSeek has to come before
        // decodeNextFrame.
        clip->performSeek();
        EXPECT_EQ(clip->seekTarget(), -2.0f) << "waiting for a keyframe";
        // The clock starts where frame 51 starts, which is where 50 ends.
        EXPECT_NEAR(clip->clock()->getTime(), 51 / 30.0f, 1e-4);
        ASSERT_EQ(clip->decodeNextFrame(), 1);
        const std::string text = log.text();
        EXPECT_EQ(clip->seekTarget(), -1.0f);
        EXPECT_EQ(countOf(text, "memory.ogv[seek]: skipped "), 1) << text;
        EXPECT_EQ(countOf(text, " frames while searching for keyframe\n"), 1);
        // Decoding starts at the keyframe; the frames before the clock go.
        EXPECT_EQ(countOf(text, "pre-dropped frame 48\n"), 1) << text;
        // Frame 47 comes before the keyframe and cannot be decoded properly without its own, so it
        // must be skipped as a packet and not show up as a dropped picture.
        EXPECT_EQ(countOf(text, "pre-dropped frame 47\n"), 0) << text;
        TheoraVideoFrame* f = clip->frameQueue().frontReady();
        ASSERT_NE(f, nullptr);
        // Frame 50 ends at 1.7 s, exactly where the clock starts, so rounding may keep it or drop
        // it.
        EXPECT_TRUE(f->number == 50 || f->number == 51) << f->number;
        EXPECT_EQ(lumaNumber(*f), f->number) << "the number names the picture";
    }
}

TEST(TheoraVideoClip, SeekWithinTheFirstFrameRestarts)
{
    // 0.01 * 30 = 0.3 still falls in frame 0, so both targets take the restart path. That path
    // needs no search for a keyframe, and the target goes straight to -1 instead of -2.
    for (float target : { 0.0f, 0.01f }) {
        auto clip = loadClip(vktest::encodeTheora(numberedFrames(40)), kLuma, 4);
        clip->update(0.7f);
        fill(*clip);
        clip->setSeekTarget(target);
        clip->performSeek();
        EXPECT_EQ(clip->seekTarget(), -1.0f);
        EXPECT_EQ(clip->clock()->getTime(), 0.0f);
        EXPECT_FALSE(clip->restarted());
        EXPECT_EQ(clip->frameQueue().readyCount(), 0);
        fill(*clip);
        EXPECT_EQ(clip->frameQueue().frontReady()->number, 0) << target;
    }
}

TEST(TheoraVideoClip, AutoRestartLoopsForever)
{
    // 10 frames at 10 fps: one second a pass.
    auto o = numberedFrames(10);
    o.fpsNumerator = 10;
    auto clip = loadClip(vktest::encodeTheora(o), kLuma, 6);
    clip->setAutoRestart(true);
    LogCapture log;
    std::vector<int> shown;
    std::vector<int> iterations;
    // 70 steps of 0.05 s are 3.5 s, enough for three passes of one second. Each step does the
    // decoder's work first, including a seek that is waiting, and then the caller's.
    for (int step = 0; step < 70; ++step) {
        fill(*clip);
        if (clip->seekTarget() >= 0.0f)
            clip->performSeek();
        EXPECT_FALSE(clip->isDone());
        if (TheoraVideoFrame* f = clip->getNextFrame()) {
            // A frame lasts two steps and is returned more than once, so only a change of number
            // is recorded.
            if (shown.empty() || shown.back() != f->number) {
                shown.push_back(f->number);
                iterations.push_back(f->iteration);
            }
        }
        clip->update(0.05f);
    }
    const std::string text = log.text();
    EXPECT_GE(countOf(text, "mAutoRestart && mRestarted"), 2) << text;
    // Every number comes back pass after pass, in order within a pass.
    int passes = 1;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        // A number lower than the one before it marks the start of a new pass.
        if (shown[i] < shown[i - 1])
            ++passes;
        else
            EXPECT_GT(shown[i], shown[i - 1]);
    }
    EXPECT_GE(passes, 3) << testing::PrintToString(shown);
    EXPECT_NE(std::find(iterations.begin(), iterations.end(), 1), iterations.end());
}

namespace {

// Records what the clip hands over; does not take the clock.
class RecordingAudio : public TheoraAudioInterface {
public:
    int insertData(int** pcm, int sampleCount, float) override
    {
        samples += sampleCount;
        // Samples come as one array per channel; the peak is taken from the first channel only.
        for (int i = 0; i < sampleCount; ++i)
            peak = std::max(peak, std::abs(pcm[0][i]));
        return 0;
    }
    // The flag belongs to the factory, because it has to be readable after this object is gone.
    void beforeDestroy() override { *destroyed = true; }
    int releaseStreamVoice() override { return 0; }
    bool acquireStreamVoice() override { return true; }

    long samples = 0;
    int peak = 0;
    bool* destroyed = nullptr;
};

class RecordingFactory : public TheoraAudioInterfaceFactory {
public:
    TheoraAudioInterface* createAudioInterface(TheoraVideoClip*, int ch, int r) override
    {
        channels = ch;
        rate = r;
        // `last` is a plain pointer to an object whose life ends with the clip, so the tests read
        // it only while the clip exists.
        last = new RecordingAudio;
        last->destroyed = &destroyed;
        return last;
    }
    int channels = 0;
    int rate = 0;
    RecordingAudio* last = nullptr;
    bool destroyed = false;
};

} // namespace

TEST(TheoraVideoClip, VorbisTrackReachesTheAudioInterfaceAhead)
{
    auto o = numberedFrames(90); // 3 s
    o.audioChannels = 2;
    o.audioRate = 22050;
    const auto bytes = vktest::encodeTheora(o);

    auto silent = loadClip(bytes, kLuma, 4);
    EXPECT_TRUE(silent->isLoaded()) << "without a factory the track is ignored";
    EXPECT_EQ(silent->audioInterface(), nullptr);

    RecordingFactory factory;
    int peaks[2] = {};
    // The first pass plays at the default gain and the second at half of it, on the same data, so
    // that the two peaks can be compared.
    for (int pass = 0; pass < 2; ++pass) {
        auto clip = loadClip(bytes, kLuma, 4, &factory);
        ASSERT_TRUE(clip->isLoaded());
        ASSERT_NE(clip->audioInterface(), nullptr);
        EXPECT_EQ(factory.channels, 2);
        EXPECT_EQ(factory.rate, 22050);
        if (pass == 1)
            clip->setAudioGain(0.5f);
        ASSERT_EQ(clip->decodeNextFrame(), 1);
        // Decoding a video frame reads the file far enough to bring in audio packets; decodeAudio
        // then hands their samples to the interface. At 22050 Hz one second is 22050 samples per
        // channel.
        clip->decodeAudio();
        // Reading keeps the audio at least a second ahead of the clock.
        EXPECT_GE(factory.last->samples, 22050);
        peaks[pass] = factory.last->peak;
        clip.reset();
        EXPECT_TRUE(factory.destroyed);
        factory.destroyed = false;
    }
    // 1 << 20 shifted down by 9 bits is 2048, a sixteenth of the 16-bit peak, so the check is for
    // real signal and not for an exact level.
    EXPECT_GT(peaks[0], 1 << 20) << "fixed point, 9 bits below the 16-bit range";
    EXPECT_NEAR(peaks[1], peaks[0] / 2, peaks[0] / 50);
}

TEST(TheoraVideoClip, SeekWithAudioStartsTheClockAtTheNextAudioPage)
{
    auto o = numberedFrames(90);
    o.audioChannels = 1;
    const auto bytes = vktest::encodeTheora(o);
    RecordingFactory factory;
    auto clip = loadClip(bytes, kLuma, 4, &factory);
    ASSERT_NE(clip->audioInterface(), nullptr);
    clip->setSeekTarget(2.0f);
    clip->performSeek();
    const float t = clip->clock()->getTime();
    // The clock takes the time of the first audio page at or after the target, so it may start a
    // little later than asked; here up to 0.2 s is accepted.
    EXPECT_GE(t, 2.0f);
    EXPECT_LT(t, 2.2f);
    fill(*clip);
    TheoraVideoFrame* f = clip->frameQueue().frontReady();
    ASSERT_NE(f, nullptr);
    // Pictures that end before this later clock are dropped, so video resumes in step with the
    // sound and not at the exact target.
    EXPECT_GE(f->time, t);
    EXPECT_EQ(lumaNumber(*f), f->number);
    clip->decodeAudio();
    EXPECT_GT(factory.last->samples, 0);
}
