/*
 * Renders lists of tones into mono 16-bit samples. A floating-point buffer is sized from the
 * requested seconds, each tone is added onto it with its own wave, pitch slide and envelope, and
 * the sum is clamped and rounded at the end. Music takes the same path: its chords are first
 * spread out into pad, bass and arpeggio tones. Nothing is kept between calls, and the noise is
 * seeded from the tone's position, so equal input gives equal samples.
 */
#include "content/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Phase counts cycles, not radians, and only its fraction matters: 2.75 is three quarters through
// a cycle, where the saw is at 0.5 and the square at -1. Noise yields 0 here because addTone makes
// it itself.
double waveValue(Wave wave, double phase)
{
    const double cycle = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * cycle);
    case Wave::Square:
        return cycle < 0.5 ? 1.0 : -1.0;
    case Wave::Triangle:
        return cycle < 0.5 ? 4.0 * cycle - 1.0 : 3.0 - 4.0 * cycle;
    case Wave::Saw:
        return 2.0 * cycle - 1.0;
    case Wave::Noise:
        break;
    }
    return 0.0;
}

// Envelope at time t of a tone: linear attack, hold, linear release.
double envelope(const Tone& tone, double t)
{
    if (t < 0.0 || t >= tone.length)
        return 0.0;
    double level = 1.0;
    if (tone.attack > 0.0 && t < tone.attack)
        level = t / tone.attack;
    const double untilEnd = tone.length - t;
    // The lower ramp wins, so a tone shorter than attack plus release peaks below full level
    // instead of jumping. With a release of 0.05 s, the level 0.025 s before the end is at most
    // 0.5.
    if (tone.release > 0.0 && untilEnd < tone.release)
        level = std::min(level, untilEnd / tone.release);
    return level;
}

void addTone(std::vector<double>& mix, const Tone& tone, int rate)
{
    const auto first = static_cast<std::size_t>(std::max(0.0, tone.start) * rate);
    const auto count = static_cast<std::size_t>(std::max(0.0, tone.length) * rate);
    const double endFrequency = tone.frequencyEnd > 0.0 ? tone.frequencyEnd : tone.frequency;
    double phase = 0.0;
    // A fixed-seed generator per tone keeps the noise the same on every build.
    std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(first);
    double lowPassed = 0.0;
    // Step of a one-pole low-pass filter used for noise, with the tone's frequency as cut-off.
    // 4000 Hz at a rate of 48000 gives about 0.41; a lower frequency gives a smaller step and a
    // duller noise.
    const double smoothing = 1.0 - std::exp(-kTwoPi * std::max(20.0, tone.frequency) / rate);
    // A tone that reaches past the buffer is cut off there; the buffer never grows.
    for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Runs from 0 at the first sample to 1 at the last; a single sample would otherwise divide
        // by zero. Halfway from 440 to 880 Hz the pitch is about 622 Hz.
        const double share = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        // Exponential slide: pitch moves evenly in octaves.
        const double frequency = tone.frequency * std::pow(endFrequency / tone.frequency, share);
        double value;
        if (tone.wave == Wave::Noise) {
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits become a value from -1 up to just below 1.
            const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
            lowPassed += smoothing * (white - lowPassed);
            value = lowPassed;
        } else {
            value = waveValue(tone.wave, phase);
            // Adding up the phase step by step keeps the wave continuous while the frequency
            // slides.
            phase += frequency / rate;
        }
        mix[first + i] += value * tone.gain * envelope(tone, t);
    }
}

} // namespace

std::vector<std::int16_t> synthesise(const std::vector<Tone>& tones, double seconds, int rate)
{
    std::vector<double> mix(static_cast<std::size_t>(std::max(0.0, seconds) * rate), 0.0);
    for (const Tone& tone : tones)
        addTone(mix, tone, rate);
    std::vector<std::int16_t> out(mix.size());
    // Without the clamp, a loud sum would not fit 16 bits; with it, peaks are flattened at 32767
    // either way.
    for (std::size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32767.0));
    return out;
}

std::vector<std::int16_t> synthesiseMusic(const MusicDescription& music, int rate)
{
    const double beat = 60.0 / music.tempo;
    const double chordLength = beat * music.beatsPerChord;
    const double seconds = chordLength * static_cast<double>(music.chords.size());
    std::vector<Tone> tones;
    for (std::size_t c = 0; c < music.chords.size(); ++c) {
        const std::vector<double>& notes = music.chords[c];
        // An empty chord is silent but keeps its time, since starts are computed from the index.
        if (notes.empty())
            continue;
        const double start = chordLength * static_cast<double>(c);
        for (const double note : notes)
            tones.push_back({ Wave::Triangle, note, 0.0, start, chordLength, music.padGain, 0.08, 0.15 });
        // One bass note a beat, an octave below the chord's first note, stopping at 0.9 of the
        // beat so that repeats stay separate.
        for (int b = 0; b < music.beatsPerChord; ++b)
            tones.push_back({ Wave::Sine, notes.front() / 2.0, 0.0, start + beat * b, beat * 0.9,
                music.bassGain, 0.005, beat * 0.6 });
        if (music.arpeggioGain > 0.0) {
            const int steps = music.beatsPerChord * 2;
            for (int s = 0; s < steps; ++s) {
                // Two steps a beat, an octave up, wrapping around the chord: 4 beats over 3 notes
                // play 0 1 2 0 1 2 0 1.
                const double note = notes[static_cast<std::size_t>(s) % notes.size()] * 2.0;
                tones.push_back({ music.arpeggioWave, note, 0.0, start + beat * 0.5 * s, beat * 0.45,
                    music.arpeggioGain, 0.003, beat * 0.3 });
            }
        }
    }
    return synthesise(tones, seconds, rate);
}

// Accepts a capital letter, an optional # or b, and one octave digit from 0 to 8.
std::optional<double> noteFrequency(std::string_view name)
{
    static constexpr int kSemitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return std::nullopt;
    int semitone = kSemitones[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#' || name[at] == 'b') {
        semitone += name[at] == '#' ? 1 : -1;
        ++at;
    }
    // The length is compared first, so "A#" is refused before a character past its end is read.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
        return std::nullopt;
    const int octave = name[at] - '0';
    // Semitones from A4, the octave changing at C: "C4" gives -9, about 261.6 Hz, and "Bb3" gives
    // -12 + 10 - 9 = -11, about 233.1 Hz.
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

std::optional<Wave> waveNamed(std::string_view name)
{
    if (name == "sine")
        return Wave::Sine;
    if (name == "square")
        return Wave::Square;
    if (name == "triangle")
        return Wave::Triangle;
    if (name == "saw")
        return Wave::Saw;
    if (name == "noise")
        return Wave::Noise;
    return std::nullopt;
}

} // namespace content
