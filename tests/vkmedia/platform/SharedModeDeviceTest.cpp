// The device side of the memory back end: what one played period sums from
// its streams, silence included, and the buffer events it sets.

#include "platform/AudioEventSet.h"
#include "platform/MemoryEndpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vk::platform;

constexpr int kPeriod = 441;

// Writes frames of 16-bit stereo, each frame (value, -value), or silence.
void write(IAudioStream& stream, int frames, std::int16_t value, bool silent)
{
    std::uint8_t* buffer = stream.acquire(frames);
    ASSERT_NE(buffer, nullptr);
    for (int f = 0; f < frames; ++f) {
        const std::int16_t frame[2] = { value, static_cast<std::int16_t>(-value) };
        std::memcpy(buffer + 4 * f, frame, 4);
    }
    stream.release(frames, silent);
}

std::vector<std::int16_t> values(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

TEST(SharedModeDevice, SilenceAddsNothingAndSoundAfterItIsHeardInPlace)
{
    MemoryEndpoint endpoint;
    auto a = endpoint.openStream(AudioFormat::make(kFormatPcm, 2, MemoryEndpoint::kDefaultRate, 16));
    auto b = endpoint.openStream(AudioFormat::make(kFormatPcm, 2, MemoryEndpoint::kDefaultRate, 16));
    ASSERT_TRUE(a && b);
    a->start();
    b->start();
    // Rounds that wrap the two-period stream buffers: a is silent, then
    // silent for part of a period and sounding for the rest; b always sounds.
    for (int round = 0; round < 5; ++round) {
        const auto v = static_cast<std::int16_t>(1000 * (round + 1));
        write(*a, 100 + round, 7, true);
        write(*a, kPeriod - 100 - round, v, false);
        write(*b, kPeriod, 300, false);
        endpoint.advance(kPeriod);
        const auto heard = values(endpoint.takeCaptured());
        ASSERT_EQ(heard.size(), std::size_t(2 * kPeriod));
        for (int f = 0; f < kPeriod; ++f) {
            const int left = (f < 100 + round ? 0 : v) + 300;
            ASSERT_EQ(heard[2 * f], left) << "round " << round << " frame " << f;
            ASSERT_EQ(heard[2 * f + 1], -left) << "round " << round << " frame " << f;
        }
    }
    // All silent: zeros, as the sum of zeros would be.
    write(*a, kPeriod, 9, true);
    endpoint.advance(kPeriod);
    for (const std::int16_t value : values(endpoint.takeCaptured()))
        ASSERT_EQ(value, 0);
}

TEST(SharedModeDevice, ASilentPeriodOf8BitPcmIsTheMiddleValue)
{
    const AudioFormat format = AudioFormat::make(kFormatPcm, 2, MemoryEndpoint::kDefaultRate, 8);
    MemoryEndpoint endpoint(format, kPeriod);
    auto stream = endpoint.openStream(format);
    ASSERT_TRUE(stream);
    stream->start();
    ASSERT_NE(stream->acquire(kPeriod), nullptr);
    stream->release(kPeriod, true);
    endpoint.advance(kPeriod);
    const auto bytes = endpoint.takeCaptured();
    ASSERT_EQ(bytes.size(), std::size_t(2 * kPeriod));
    for (const std::uint8_t byte : bytes)
        ASSERT_EQ(byte, 128);
}

TEST(SharedModeDevice, APeriodSetsTheEventsOfEveryStartedStreamAtOnce)
{
    MemoryEndpoint endpoint;
    AudioEventSet events;
    std::vector<std::unique_ptr<IAudioStream>> streams;
    for (int i = 0; i < 5; ++i) {
        streams.push_back(
            endpoint.openStream(AudioFormat::make(kFormatPcm, 2, MemoryEndpoint::kDefaultRate, 16)));
        ASSERT_TRUE(streams.back());
        streams.back()->setEvent(&events, 3 * i);
        if (i != 2)
            streams.back()->start();
    }
    endpoint.advance(kPeriod);
    // Stream 2 was never started: no event of its own.
    EXPECT_EQ(events.waitAny(0), (1u << 0) | (1u << 3) | (1u << 9) | (1u << 12));
    EXPECT_EQ(events.waitAny(0), 0u);
}

// The buffer event asks for a refill once what is left cannot feed the next
// period, so a writer refills the whole buffer per wake-up.
TEST(SharedModeDevice, AStreamAsksForARefillOnlyOnceItsBufferRunsLow)
{
    MemoryEndpoint endpoint;
    AudioEventSet events;
    auto stream = endpoint.openStream(AudioFormat::make(kFormatPcm, 2, MemoryEndpoint::kDefaultRate, 16));
    ASSERT_TRUE(stream);
    stream->setEvent(&events, 4);
    stream->start();
    const int buffer = stream->bufferFrames();
    ASSERT_EQ(buffer, 4 * kPeriod);
    write(*stream, buffer, 100, false);
    struct Step {
        int frames; // played
        std::uint32_t event; // set by them
        bool full; // the buffer feeds the next period
    };
    const Step steps[] = {
        { 2 * kPeriod, 0u, true }, // two periods left
        { kPeriod, 0u, true }, // one period left: no refill yet
        { kPeriod / 2, 1u << 4, false }, // less than a period left: refill
        { kPeriod - kPeriod / 2, 1u << 4, false }, // and again, until it is refilled
    };
    for (const Step& step : steps) {
        endpoint.advance(step.frames);
        EXPECT_EQ(events.waitAny(0), step.event) << "after " << step.frames << " frames";
        EXPECT_EQ(endpoint.streamsFull(), step.full) << "after " << step.frames << " frames";
    }
    write(*stream, buffer, 100, false);
    EXPECT_TRUE(endpoint.streamsFull());
}

} // namespace
