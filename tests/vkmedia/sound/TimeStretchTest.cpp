/*
 * Checks timeStretch, which changes the length of a 16-bit block by the factor 1 / speed by
 * crossfading the block with a shifted part of itself. Lengths and results count single values,
 * not frames, so 2048 stereo frames are 4096. A result of 0 means that nothing was changed. Small
 * blocks are checked value by value, large ones at the ends and seams of the fade.
 */
#include "sound/TimeStretch.h"

#include <gtest/gtest.h>

#include <vector>

namespace vk::sound {
namespace {

// Counted in 16-bit values, not in bytes.
constexpr int kCapacity = 40960;
constexpr int kStereo = 1;
constexpr int kMono = 2;

std::vector<std::int16_t> stereoRamp(int frames)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        // A step of 10 keeps the last frame, 2047 * 10 = 20470, within 16 bits.
        out[2 * f] = static_cast<std::int16_t>(f * 10);
        out[2 * f + 1] = static_cast<std::int16_t>(-f * 10);
    }
    return out;
}

TEST(TimeStretch, SmallBlocksGiveTheWeightedSums)
{
    std::vector<std::int16_t> out(kCapacity);
    const std::vector<std::int16_t> four = { 300, 600, 900, 1200 };
    // Faster: D = 2 frames crossfading from the start into the last two.
    ASSERT_EQ(timeStretch(out.data(), kCapacity, four.data(), 2.0f, 4, kMono), 2);
    // The fade weight is the frame index over 2: frame 0 is all start, and frame 1 is half 600 and
    // half 1200.
    EXPECT_EQ(out[0], 300);
    EXPECT_EQ(out[1], 600 / 2 + 1200 / 2);
    // Slower: T = 5, E = 2, C = 3, K = 1.
    ASSERT_EQ(timeStretch(out.data(), kCapacity, four.data(), 0.75f, 4, kMono), 5);
    const std::vector<std::int16_t> slow(out.begin(), out.begin() + 5);
    // 300 is copied, then three frames fade from source[1..3] to source[0..2] with weights 1, 2/3
    // and 1/3: 600, then 900 * 2/3 + 600 / 3 = 800, then 1200 / 3 + 900 * 2/3 = 1000. The final
    // 1200 is source[3].
    EXPECT_EQ(slow, (std::vector<std::int16_t> { 300, 600, 800, 1000, 1200 }));
}

TEST(TimeStretch, DoubleSpeedHalvesTheBlock)
{
    const auto source = stereoRamp(2048);
    std::vector<std::int16_t> out(kCapacity);
    ASSERT_EQ(timeStretch(out.data(), kCapacity, source.data(), 2.0f, 4096, kStereo), 2048);
    EXPECT_EQ(out[0], source[0]);
    EXPECT_EQ(out[1], source[1]);
    // The last of the 1024 faded frames still holds 1/1024 of the first half: 20470 - 10 = 20460,
    // inside the tolerance.
    EXPECT_NEAR(out[2046], source[2 * 2047], 20);
    EXPECT_NEAR(out[2047], source[2 * 2047 + 1], 20);
}

TEST(TimeStretch, HalfSpeedWritesTheBlockTwice)
{
    const auto source = stereoRamp(2048);
    std::vector<std::int16_t> out(kCapacity);
    ASSERT_EQ(timeStretch(out.data(), kCapacity, source.data(), 0.5f, 4096, kStereo), 8192);
    // At exactly half speed the added length equals the block, so no frames are left to crossfade
    // and both copies are exact.
    EXPECT_TRUE(std::equal(source.begin(), source.end(), out.begin()));
    EXPECT_TRUE(std::equal(source.begin(), source.end(), out.begin() + 4096));
}

TEST(TimeStretch, LongCrossfadesNearSpeedOneStayInBounds)
{
    // 4096 mono frames at 0.8: C = 3072 frames, beyond a 1024-entry weight table.
    std::vector<std::int16_t> source(4096);
    for (int i = 0; i < 4096; ++i)
        source[i] = static_cast<std::int16_t>(i);
    std::vector<std::int16_t> out(kCapacity);
    ASSERT_EQ(timeStretch(out.data(), kCapacity, source.data(), 0.8f, 4096, kMono), 5120);
    EXPECT_EQ(out[1023], 1023); // K = 1024 frames copied
    EXPECT_EQ(out[1024], 1024); // crossfade starts on source[K]
    EXPECT_NEAR(out[1024 + 1536], 1280 + 768, 2); // halfway: (2560 + 1536) / 2
    EXPECT_EQ(out[4096], 3072); // then source[C..N-1]
    EXPECT_EQ(out[5119], 4095);

    for (float speed : { 0.51f, 0.6f, 0.7f, 0.9f, 0.99f }) {
        const int n = timeStretch(out.data(), kCapacity, source.data(), speed, 4096, kMono);
        // The length is cut, not rounded: 4096 / 0.6 = 6826.7 gives 6826.
        EXPECT_EQ(n, static_cast<int>(4096 / speed)) << speed;
    }
}

TEST(TimeStretch, EdgeCasesChangeNothingOrCopy)
{
    const auto source = stereoRamp(2048);
    std::vector<std::int16_t> out(kCapacity, 0);
    EXPECT_EQ(timeStretch(out.data(), kCapacity, source.data(), 1.0f, 4096, kStereo), 0);
    EXPECT_EQ(timeStretch(out.data(), kCapacity, source.data(), 0.0f, 4096, kStereo), 0);
    EXPECT_EQ(timeStretch(out.data(), kCapacity, source.data(), -2.0f, 4096, kStereo), 0);
    EXPECT_EQ(timeStretch(out.data(), kCapacity, source.data(), 0.5f, 0, kStereo), 0);
    // Slower than the destination can hold: no change.
    EXPECT_EQ(timeStretch(out.data(), 8191, source.data(), 0.5f, 4096, kStereo), 0);
    // 4096 / 1e-9 is about 4e12, beyond an int as well as the capacity.
    EXPECT_EQ(timeStretch(out.data(), kCapacity, source.data(), 1e-9f, 4096, kStereo), 0);
    // Speed 0.2 of the largest decoded block fits.
    EXPECT_EQ(timeStretch(out.data(), kCapacity, source.data(), 0.2f, 4096, kStereo), 20480);
    // An unknown channel code copies the block.
    EXPECT_EQ(timeStretch(out.data(), kCapacity, source.data(), 2.0f, 4096, 7), 4096);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), out.begin()));
}

} // namespace
} // namespace vk::sound
