#pragma once

// A small synthesiser for the pack's sounds: tones of a few wave shapes and
// filtered noise, each with a pitch slide and an attack/release envelope,
// mixed into 16-bit mono samples; and a music generator that plays a chord
// progression as a pad, a bass line and an arpeggio, so that the music loops
// seamlessly over its whole length. Deterministic: the same description gives
// the same samples.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Tone {
    Wave wave = Wave::Sine;
    double frequency = 440.0; // Hz; for noise the cut-off of its low-pass
    double frequencyEnd = 0.0; // Hz at the tone's end; 0 keeps `frequency`
    double start = 0.0; // seconds
    double length = 0.1; // seconds, the release included
    double gain = 0.5; // 0..1 of full scale
    double attack = 0.005; // seconds
    double release = 0.05; // seconds at the end of `length`
};

// The tones mixed into `seconds` of mono samples at `rate`, clipped to 16 bits.
std::vector<std::int16_t> synthesise(const std::vector<Tone>& tones, double seconds, int rate);

struct MusicDescription {
    double tempo = 120.0; // beats per minute
    int beatsPerChord = 4;
    std::vector<std::vector<double>> chords; // frequencies of each chord's notes
    double padGain = 0.12;
    double bassGain = 0.25;
    double arpeggioGain = 0.08; // 0 for none
    Wave arpeggioWave = Wave::Square;
};

// One pass through the chords; the length is a whole number of beats.
std::vector<std::int16_t> synthesiseMusic(const MusicDescription& music, int rate);

// The frequency of a note name ("A4", "C#3", "Bb2"; equal temperament, A4 = 440 Hz).
std::optional<double> noteFrequency(std::string_view name);
std::optional<Wave> waveNamed(std::string_view name);

} // namespace content
