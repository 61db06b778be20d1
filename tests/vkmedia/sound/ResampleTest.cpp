#include "sound/Resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace vk::sound {
namespace {

// Interleaved stereo: left rises by 8 per frame, right falls by 8.
std::vector<std::int16_t> ramp(int frames)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        out[2 * f] = static_cast<std::int16_t>(-16000 + 8 * f);
        out[2 * f + 1] = static_cast<std::int16_t>(16000 - 8 * f);
    }
    return out;
}

TEST(Resample, OutputLengthFollowsTheRatesAndTheCapacity)
{
    const auto source = ramp(2048);
    std::vector<std::int16_t> out(8192);
    EXPECT_EQ(resample(source.data(), 4096, 44100, 48000, out.data(), 8192), 4458);
    EXPECT_EQ(resample(source.data(), 4096, 44100, 48000, out.data(), 4457), 0);
    EXPECT_EQ(resample(source.data(), 4096, 48000, 44100, out.data(), 8192), 2 * (2048 * 44100 / 48000));
    EXPECT_EQ(resample(source.data(), 4096, 0, 48000, out.data(), 8192), 0);
    EXPECT_EQ(resample(source.data(), 4096, 44100, 0, out.data(), 8192), 0);
    EXPECT_EQ(resample(source.data(), 1, 44100, 48000, out.data(), 8192), 0);
}

TEST(Resample, PhaseStaysExactAcrossTheWholeBlock)
{
    // 44100 -> 48000: every 160th output frame lies exactly on source frame
    // 147 m; a phase that drifts lands beside it by the end of the block.
    const auto source = ramp(2048);
    std::vector<std::int16_t> out(8192);
    const int n = resample(source.data(), 4096, 44100, 48000, out.data(), 8192) / 2;
    for (int k = 0; k < n; k += 160) {
        EXPECT_EQ(out[2 * k], source[2 * (k / 160 * 147)]) << "frame " << k;
        EXPECT_EQ(out[2 * k + 1], source[2 * (k / 160 * 147) + 1]) << "frame " << k;
    }
    for (int k = 1; k < n; ++k) {
        EXPECT_GE(out[2 * k], out[2 * (k - 1)]);
        EXPECT_LE(out[2 * k + 1], out[2 * (k - 1) + 1]);
    }
}

TEST(Resample, DoublingTheRateInsertsCosineMidpoints)
{
    const std::vector<std::int16_t> source = { 0, 1000, 100, 900, 300, 700 };
    std::vector<std::int16_t> out(12);
    ASSERT_EQ(resample(source.data(), 6, 22050, 44100, out.data(), 12), 12);
    // Halfway the cosine weight is 0.5; the last frame holds (no frame after it).
    const std::vector<std::int16_t> expected = { 0, 1000, 50, 950, 100, 900, 200, 800, 300, 700, 300, 700 };
    EXPECT_EQ(out, expected);
}

} // namespace
} // namespace vk::sound
