#include "sound/OutputStream.h"

#include "platform/MemoryEndpoint.h"
#include "platform/SampleCodec.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vk;
using platform::AudioFormat;
using platform::MemoryEndpoint;

constexpr int kPeriod = 441;

// One output stream on a memory device, driven by hand: fill as the driver
// would on each buffer event, then play a period.
struct Rig {
    explicit Rig(const AudioFormat& format)
        : endpoint(format, kPeriod)
    {
        opened = stream.open(0, endpoint, events, note);
        // The stream starts with two periods of silence in the device buffer.
        endpoint.advance(2 * kPeriod);
        endpoint.takeCaptured();
    }
    std::vector<std::uint8_t> play(int periods)
    {
        for (int i = 0; i < periods; ++i) {
            stream.fill();
            endpoint.advance(kPeriod);
        }
        return endpoint.takeCaptured();
    }

    MemoryEndpoint endpoint;
    platform::AudioEventSet events;
    sound::DefaultDeviceNote note;
    sound::OutputStream stream;
    int opened = 0;
};

// The left sample of frame f of 16-bit stereo output.
std::int16_t leftAt(const std::vector<std::uint8_t>& played, int f)
{
    std::int16_t left;
    std::memcpy(&left, played.data() + f * 4, 2);
    return left;
}

std::vector<std::int16_t> stereo(int frames, std::int16_t l, std::int16_t r)
{
    std::vector<std::int16_t> out;
    for (int f = 0; f < frames; ++f) {
        out.push_back(l);
        out.push_back(r);
    }
    return out;
}

struct FormatCase {
    const char* what;
    AudioFormat format;
    std::vector<double> frame; // the first device frame, as readSample gives it
};

TEST(OutputStream, ConvertsStereoToEveryDeviceFormatAndLayout)
{
    using platform::kFormatExtensible;
    using platform::kFormatFloat;
    using platform::kFormatPcm;
    using platform::SubFormat;
    const std::int16_t l = 12000, r = -4000;
    const double m = (l + r) >> 1;
    const FormatCase cases[] = {
        { "16-bit stereo copies", AudioFormat::make(kFormatPcm, 2, 44100, 16), { l / 32768.0, r / 32768.0 } },
        { "float stereo is value / 32767", AudioFormat::make(kFormatFloat, 2, 44100, 32),
            { l / 32767.0, r / 32767.0 } },
        { "extensible float", AudioFormat::make(kFormatExtensible, 2, 44100, 32, SubFormat::kFloat),
            { l / 32767.0, r / 32767.0 } },
        { "extensible PCM", AudioFormat::make(kFormatExtensible, 2, 44100, 16, SubFormat::kPcm),
            { l / 32768.0, r / 32768.0 } },
        { "8-bit keeps the high byte", AudioFormat::make(kFormatPcm, 2, 44100, 8),
            { (l >> 8) / 128.0, (r >> 8) / 128.0 } },
        { "24-bit widens", AudioFormat::make(kFormatPcm, 2, 44100, 24), { l / 32768.0, r / 32768.0 } },
        { "32-bit widens", AudioFormat::make(kFormatPcm, 2, 44100, 32), { l / 32768.0, r / 32768.0 } },
        { "mono is the mean", AudioFormat::make(kFormatPcm, 1, 44100, 16), { m / 32768.0 } },
        { "3 channels add the mean", AudioFormat::make(kFormatPcm, 3, 44100, 16),
            { l / 32768.0, r / 32768.0, m / 32768.0 } },
        { "4 channels repeat the pair", AudioFormat::make(kFormatPcm, 4, 44100, 16),
            { l / 32768.0, r / 32768.0, l / 32768.0, r / 32768.0 } },
        { "6 channels: pair, centre, silent bass, pair", AudioFormat::make(kFormatPcm, 6, 44100, 16),
            { l / 32768.0, r / 32768.0, m / 32768.0, 0.0, l / 32768.0, r / 32768.0 } },
        { "unknown extensible sample kind plays nothing",
            AudioFormat::make(kFormatExtensible, 2, 44100, 16, SubFormat::kUnknown), { 0.0, 0.0 } },
    };
    for (const FormatCase& c : cases) {
        Rig rig(c.format);
        ASSERT_EQ(rig.opened, 1) << c.what;
        const auto values = stereo(kPeriod, l, r);
        ASSERT_EQ(rig.stream.queue(values.data(), static_cast<int>(values.size())), 1) << c.what;
        const auto played = rig.play(1);
        ASSERT_EQ(played.size(), std::size_t(kPeriod) * c.format.blockAlign) << c.what;
        const int bytes = c.format.bitsPerSample / 8;
        for (std::size_t ch = 0; ch < c.frame.size(); ++ch) {
            const float first = platform::readSample(played.data() + ch * bytes, c.format);
            const float last = platform::readSample(
                played.data() + (kPeriod - 1) * c.format.blockAlign + ch * bytes, c.format);
            EXPECT_NEAR(first, c.frame[ch], 1e-6) << c.what << " channel " << ch;
            EXPECT_EQ(first, last) << c.what << " channel " << ch;
        }
    }
}

TEST(OutputStream, ResamplesA44100VoiceForA48000FloatDevice)
{
    Rig rig(AudioFormat::make(platform::kFormatFloat, 2, 48000, 32));
    rig.stream.setActive(true, 44100);
    const auto values = stereo(441, 10000, 10000);
    ASSERT_EQ(rig.stream.queue(values.data(), static_cast<int>(values.size())), 1);
    const auto played = rig.play(3);
    int frames = 0;
    for (std::size_t at = 0; at < played.size(); at += 8) {
        float left, right;
        std::memcpy(&left, played.data() + at, 4);
        std::memcpy(&right, played.data() + at + 4, 4);
        if (left == 0.0f && right == 0.0f)
            continue;
        ++frames;
        EXPECT_NEAR(left, 10000 / 32767.0f, 1e-4);
        EXPECT_NEAR(right, 10000 / 32767.0f, 1e-4);
    }
    EXPECT_NEAR(frames, 480, 2);
}

TEST(OutputStream, TheEighthBlockIsRefusedUntilTheDeviceDrainsOne)
{
    Rig rig(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16));
    const auto values = stereo(kPeriod, 1000, 1000);
    for (int i = 0; i < sound::OutputStream::kRingFull; ++i)
        ASSERT_EQ(rig.stream.queue(values.data(), static_cast<int>(values.size())), 1) << i;
    EXPECT_EQ(rig.stream.queue(values.data(), static_cast<int>(values.size())), 0);
    EXPECT_TRUE(rig.stream.isBusy());
    // The device buffer had room for four periods: four entries left the ring.
    rig.play(1);
    EXPECT_EQ(rig.stream.queuedEntries(), sound::OutputStream::kRingFull - 4);
    EXPECT_EQ(rig.stream.queue(values.data(), static_cast<int>(values.size())), 1);
}

TEST(OutputStream, AShortRingIsPaddedWithSilenceAndAnEmptyOneReleasesSilence)
{
    Rig rig(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16));
    const auto values = stereo(100, 3000, -3000);
    rig.stream.queue(values.data(), static_cast<int>(values.size()));
    const auto played = rig.play(2);
    ASSERT_EQ(played.size(), std::size_t(2 * kPeriod) * 4);
    for (int f = 0; f < 2 * kPeriod; ++f) {
        EXPECT_EQ(leftAt(played, f), f < 100 ? 3000 : 0) << f;
    }
    EXPECT_FALSE(rig.stream.isBusy());
}

// A ring that runs short is padded with silence up to the stream's latency,
// not to the end of its deeper buffer: what is queued next follows as soon.
TEST(OutputStream, SilenceAfterAShortRingReachesOnlyTheLatency)
{
    Rig rig(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16));
    const auto first = stereo(100, 3000, 3000);
    const auto second = stereo(100, -2000, -2000);
    rig.stream.queue(first.data(), static_cast<int>(first.size()));
    rig.stream.fill();
    rig.stream.queue(second.data(), static_cast<int>(second.size()));
    const auto played = rig.play(4);
    ASSERT_EQ(played.size(), std::size_t(4 * kPeriod) * 4);
    for (int f = 0; f < 4 * kPeriod; ++f) {
        const std::int16_t expected = f < 100 ? 3000 : f >= 2 * kPeriod && f < 2 * kPeriod + 100 ? -2000 : 0;
        ASSERT_EQ(leftAt(played, f), expected) << f;
    }
}

// A stream with nothing to play costs the driver no wake-ups, and what is
// queued later plays exactly where it would have after silent fills.
TEST(OutputStream, AStreamWithNothingToPlayIsHeldSilentUntilTheNextQueue)
{
    // Held for four numbers of periods in a row: the old sound then lies in
    // each quarter of the device buffer.
    for (int held : { 5, 6, 7, 8 }) {
        Rig rig(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16));
        // Sound first: the device buffer then holds old sound where it plays silence while held.
        const auto loud = stereo(2 * kPeriod, 5000, 5000);
        ASSERT_EQ(rig.stream.queue(loud.data(), static_cast<int>(loud.size())), 1);
        rig.play(4); // the last fills find nothing queued: silence, then held
        rig.events.waitAny(0);
        for (int i = 0; i < held; ++i)
            rig.endpoint.advance(kPeriod);
        EXPECT_EQ(rig.events.waitAny(0), 0u) << "a held stream sets no buffer event";
        EXPECT_TRUE(rig.endpoint.streamsFull());
        rig.endpoint.takeCaptured();
        const auto values = stereo(100, 3000, -3000);
        ASSERT_EQ(rig.stream.queue(values.data(), static_cast<int>(values.size())), 1);
        EXPECT_EQ(rig.events.waitAny(0), 1u) << "the queue wakes the driver";
        rig.stream.fill(); // resumes: the silence held is cut to the stream's latency, the sound follows
        rig.endpoint.advance(kPeriod);
        EXPECT_EQ(rig.events.waitAny(0), 0u) << "a buffer that feeds the next period asks for no refill";
        rig.endpoint.advance(kPeriod);
        EXPECT_EQ(rig.events.waitAny(0), 1u) << "played periods set the event again once it runs low";
        const auto played = rig.play(2);
        ASSERT_EQ(played.size(), std::size_t(4 * kPeriod) * 4);
        // The silence the buffer held (none of the old sound), then the sound.
        for (int f = 0; f < 4 * kPeriod; ++f) {
            ASSERT_EQ(leftAt(played, f), f >= 2 * kPeriod && f < 2 * kPeriod + 100 ? 3000 : 0)
                << "held " << held << ", frame " << f;
        }
    }
}

// Each refused acquire names its own cause.
TEST(OutputStream, AcquireFailuresSayWhy)
{
    MemoryEndpoint endpoint(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16), kPeriod);
    auto stream = endpoint.openStream(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16));
    ASSERT_TRUE(stream);
    const int size = stream->bufferFrames();
    EXPECT_EQ(stream->acquire(size + 1), nullptr);
    EXPECT_EQ(stream->acquireFailure(), platform::AcquireFailure::BufferTooLarge);
    EXPECT_EQ(stream->acquire(-1), nullptr);
    EXPECT_EQ(stream->acquireFailure(), platform::AcquireFailure::InvalidSize);
    ASSERT_NE(stream->acquire(10), nullptr);
    EXPECT_EQ(stream->acquireFailure(), platform::AcquireFailure::None);
    EXPECT_EQ(stream->acquire(10), nullptr);
    EXPECT_EQ(stream->acquireFailure(), platform::AcquireFailure::OutOfOrder);
    stream->release(10, true);
    endpoint.invalidateStreams();
    EXPECT_EQ(stream->acquire(10), nullptr);
    EXPECT_EQ(stream->acquireFailure(), platform::AcquireFailure::DeviceInvalidated);
    // A stream opened after the loss works.
    auto fresh = endpoint.openStream(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->acquire(10), nullptr);
}

// The output prints the failure's real code and name.
TEST(OutputStream, AFailedAcquirePrintsItsOwnCodeAndCause)
{
    Rig rig(AudioFormat::make(platform::kFormatPcm, 2, 44100, 16));
    const auto values = stereo(100, 3000, -3000);
    rig.stream.queue(values.data(), static_cast<int>(values.size()));
    rig.endpoint.invalidateStreams();
    vktest::LogCapture log;
    rig.stream.fill();
    const std::string text = log.text();
    EXPECT_NE(text.find("GetBuffer failed -2004287484(0x88890004)"), std::string::npos) << text;
    EXPECT_NE(text.find("AUDCLNT_E_DEVICE_INVALIDATED"), std::string::npos) << text;
    EXPECT_EQ(text.find("AUDCLNT_E_BUFFER_TOO_LARGE"), std::string::npos) << text;
}

TEST(OutputStream, EntriesHoldTheLargestSubmissionAtAnyRate)
{
    // 8000 Hz voices on a 48000 Hz device grow six-fold; what does not fit half
    // a second is cut, never written past the entry.
    Rig rig(AudioFormat::make(platform::kFormatPcm, 2, 48000, 16));
    rig.stream.setActive(true, 8000);
    const auto values = stereo(48000, 500, 500);
    for (int count : { 8000, 16000, 48000, 96000 })
        EXPECT_EQ(rig.stream.queue(values.data(), count), 1) << count;
}

TEST(OutputStream, AClosedStreamDropsSubmissionsAndIsBusy)
{
    platform::MemoryEndpoint endpoint;
    endpoint.setOpenLimit(0);
    platform::AudioEventSet events;
    sound::DefaultDeviceNote note;
    sound::OutputStream stream;
    EXPECT_LT(stream.open(0, endpoint, events, note), 0);
    stream.close();
    const auto values = stereo(10, 1, 1);
    EXPECT_EQ(stream.queue(values.data(), 20), 1);
    EXPECT_TRUE(stream.isBusy());
    EXPECT_FALSE(stream.isOpen());
    stream.fill();
}

} // namespace
