/*
 * Checks the sound synthesiser from note names up to whole pieces of music. The first test turns
 * names into frequencies; the next two render tones to 16-bit samples and measure their timing,
 * envelope and clipping; the last renders a chord sequence twice and compares the results. The
 * tests share no state, and none needs an audio device, since each looks only at returned values.
 */
#include "content/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

TEST(SoundSynthTest, NoteNamesGiveEqualTemperament)
{
    const struct {
        const char* name;
        double hz;
    } cases[] = {
        { "A4", 440.0 },
        { "A3", 220.0 },
        { "C4", 261.6256 },
        { "C#4", 277.1826 },
        { "Db4", 277.1826 },
        { "Bb2", 116.5409 },
        { "G#3", 207.6523 },
        { "C8", 4186.009 },
    };
    for (const auto& c : cases) {
        const auto hz = content::noteFrequency(c.name);
        ASSERT_TRUE(hz) << c.name;
        EXPECT_NEAR(*hz, c.hz, 0.01) << c.name;
    }
    // A name needs a capital letter from A to G, at most one accidental and an octave, with
    // nothing after it; C9 lies above the accepted range.
    for (const char* bad : { "", "A", "H4", "a4", "C9", "C#", "C##4", "C4 ", "4C" })
        EXPECT_FALSE(content::noteFrequency(bad)) << '"' << bad << '"';
}

TEST(SoundSynthTest, ATonePlaysOnlyInsideItsTimeWithItsEnvelope)
{
    constexpr int rate = 8000;
    content::Tone tone;
    tone.wave = content::Wave::Square;
    tone.frequency = 400.0;
    tone.start = 0.25;
    tone.length = 0.5;
    tone.gain = 0.5;
    tone.attack = 0.1;
    tone.release = 0.1;
    const auto samples = content::synthesise({ tone }, 1.0, rate);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(rate));
    auto peakBetween = [&](double from, double to) {
        int peak = 0;
        for (auto i = static_cast<std::size_t>(from * rate); i < static_cast<std::size_t>(to * rate); ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        return peak;
    };
    EXPECT_EQ(peakBetween(0.0, 0.25), 0) << "silence before the start";
    EXPECT_EQ(peakBetween(0.76, 1.0), 0) << "silence after the end";
    // Full level (half scale) between attack and release; lower inside the ramps.
    EXPECT_NEAR(peakBetween(0.4, 0.6), 16384, 2);
    // At 0.28 s a linear attack would have reached 0.03 / 0.1 of 16384, about 4915, so 8000 leaves
    // room yet still catches a missing ramp.
    EXPECT_LT(peakBetween(0.25, 0.28), 8000);
    EXPECT_LT(peakBetween(0.73, 0.75), 8000);
}

TEST(SoundSynthTest, LoudMixesClipInsteadOfWrappingAround)
{
    content::Tone tone;
    tone.wave = content::Wave::Square;
    tone.gain = 1.0;
    tone.length = 0.1;
    tone.attack = 0.0;
    tone.release = 0.0;
    // Three full-scale tones in phase sum to 98301, which would wrap to 32765 in 16 bits; only the
    // exact comparison below tells that from a clipped 32767.
    const auto samples = content::synthesise({ tone, tone, tone }, 0.1, 8000);
    ASSERT_FALSE(samples.empty());
    for (const std::int16_t sample : samples)
        EXPECT_TRUE(sample == 32767 || sample == -32767) << sample;
}

TEST(SoundSynthTest, MusicLastsWholeBeatsAndRepeatsTheSameWay)
{
    content::MusicDescription music;
    music.tempo = 120.0;
    music.beatsPerChord = 2;
    music.chords = { { 261.63, 329.63, 392.0 }, { 220.0, 261.63, 329.63 } };
    const auto once = content::synthesiseMusic(music, 8000);
    // Two chords of two beats at half a second each.
    EXPECT_EQ(once.size(), 8000u * 2);
    EXPECT_EQ(content::synthesiseMusic(music, 8000), once) << "the same description gives the same samples";
    EXPECT_GT(*std::max_element(once.begin(), once.end()), 4000);
}

} // namespace
