/*
 * Runs the sample loops over 16-bit data and demands exactly the result of a plain computation
 * done one value at a time. Scaling and panning are compared with formulas written out in the
 * tests, while the float mix and the conversion back to PCM are compared with readSample and
 * writeSample. Since equality is exact, a loop must round, clamp and order its arithmetic just as
 * its reference does.
 */
#include "platform/SampleLoops.h"

#include "platform/SampleCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace vk::platform;

// Every 16-bit value, the extremes first, and odd lengths so that the runs
// and the values left over are both exercised.
std::vector<std::int16_t> allValues()
{
    // The total is 5 + 65536 + 1 = 65542 values, so runs of 8 or 16 leave 6 over.
    std::vector<std::int16_t> out { -32768, 32767, 0, -1, 1 };
    // The counter is an int because a 16-bit one could never pass 32767 and end the loop.
    for (int v = -32768; v <= 32767; ++v)
        out.push_back(static_cast<std::int16_t>(v));
    out.push_back(5);
    return out;
}

TEST(SampleLoops, ScaleTruncatesAndHoldsTheRangeAsTheSampleLoopDid)
{
    for (float gain : { 0.0f, 1.0f, 0.5f, 0.054f, 0.999999f, 1.7f, 3.0f, -0.5f, -2.0f }) {
        std::vector<std::int16_t> values = allValues();
        std::vector<std::int16_t> expected = values;
        // The clamp comes before the conversion, as a float outside the 16-bit range has no
        // defined conversion: gain 3 turns 32767 into 98301, which is held at 32767.
        for (std::int16_t& x : expected)
            x = static_cast<std::int16_t>(std::trunc(std::clamp(gain * x, -32768.0f, 32767.0f)));
        loops::scale(values.data(), static_cast<int>(values.size()), gain);
        ASSERT_EQ(values, expected) << "gain " << gain;
    }
}

TEST(SampleLoops, PanGivesEachSideItsTruncatedShare)
{
    const std::vector<std::int16_t> in = allValues();
    for (float pan : { -1.0f, -0.5f, 0.0f, 0.25f, 0.6f, 1.0f }) {
        // Maps pan -1..1 to two shares that add up to 1: pan 0.25 gives g = 0.375 and h = 0.625.
        // Neither exceeds 1, so no clamp is needed.
        const float g = 1.0f - (pan + 1.0f) * 0.5f;
        const float h = 1.0f - g;
        // Rounds down to whole left/right pairs, which keeps in[i + 1] inside the input.
        const int values = static_cast<int>(in.size()) & ~1;
        std::vector<std::int16_t> stereo(in.size()), expected(in.size());
        for (int i = 0; i < values; i += 2) {
            expected[i] = static_cast<std::int16_t>(std::trunc(in[i] * g));
            expected[i + 1] = static_cast<std::int16_t>(std::trunc(in[i + 1] * h));
        }
        loops::panStereo(in.data(), stereo.data(), values, g, h);
        ASSERT_EQ(stereo, expected) << "stereo, pan " << pan;

        std::vector<std::int16_t> mono(in.size() * 2), expectedMono(in.size() * 2);
        for (std::size_t i = 0; i < in.size(); ++i) {
            expectedMono[2 * i] = static_cast<std::int16_t>(std::trunc(in[i] * g));
            expectedMono[2 * i + 1] = static_cast<std::int16_t>(std::trunc(in[i] * h));
        }
        loops::panMono(in.data(), mono.data(), static_cast<int>(in.size()), g, h);
        ASSERT_EQ(mono, expectedMono) << "mono, pan " << pan;
    }
}

TEST(SampleLoops, TheDeviceSumReadsAndWritesAsTheSampleCodecDoes)
{
    const AudioFormat format = AudioFormat::make(kFormatPcm, 2, 44100, 16);
    const std::vector<std::int16_t> values = allValues();
    std::vector<std::uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    // Starting from 0.25 instead of silence shows that the loop adds to the mix and does not
    // overwrite it.
    std::vector<float> mix(values.size(), 0.25f), expected(values.size(), 0.25f);
    for (std::size_t i = 0; i < values.size(); ++i)
        expected[i] += readSample(bytes.data() + 2 * i, format);
    loops::addPcm16(bytes.data(), mix.data(), static_cast<int>(mix.size()));
    ASSERT_EQ(mix, expected);

    // Sums beyond the range, halves on both sides of zero, and random sums.
    std::vector<float> sums { 1.0f, -1.0f, 1.5f, -7.0f, 0.5f / 32768, -0.5f / 32768, 1.5f / 32768,
        -1.5f / 32768, 32767.5f / 32768, -32768.5f / 32768, 0.0f, -0.0f, 1e-30f };
    // A fixed seed repeats the same sums on each run, and the spread of 1.2 takes some of them
    // past full scale.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-1.2f, 1.2f);
    for (int i = 0; i < 100000; ++i)
        sums.push_back(any(random));
    std::vector<std::uint8_t> written(sums.size() * 2), reference(sums.size() * 2);
    for (std::size_t i = 0; i < sums.size(); ++i)
        writeSample(reference.data() + 2 * i, sums[i], format);
    loops::writePcm16(sums.data(), written.data(), static_cast<int>(sums.size()));
    ASSERT_EQ(written, reference);
}

} // namespace
