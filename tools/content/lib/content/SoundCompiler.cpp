// The sound kinds: "sound-effects" (one JSON of effects, each a list of
// tones, written as a chunk archive of RIFF WAVE files keyed by effect id),
// "voices" (one JSON of voice sets and call kinds, every pair spoken as a
// short Ogg Vorbis clip in a chunk archive keyed by set x kinds + kind + 1)
// and "music" (one JSON of a chord progression, synthesised, encoded as Ogg
// Vorbis and wrapped in a ".vcd" header whose loop covers the whole piece).

#include "content/ArchiveWriter.h"
#include "content/CompilerKinds.h"
#include "content/OggVorbisWriter.h"
#include "content/SoundSynth.h"
#include "content/VcdWriter.h"
#include "content/WavWriter.h"

#include <set>
#include <sstream>

namespace content::kinds {

namespace {

// The tag of a sound-effect entry in the effect archive.
constexpr std::uint32_t kSoundEffectTag = 0x5F234052;
// Rates the pack writes: small files, and rates the sound library resamples from.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 48000;
// Bounds that keep a typing mistake from making a huge file or a long build.
constexpr double kMaxEffectSeconds = 5.0;
// Checked before synthesis, from tempo, beats and chord count alone.
constexpr double kMaxMusicSeconds = 60.0;
// Measured on the end time speak gives back, which includes the gap after the last syllable.
constexpr double kMaxVoiceSeconds = 3.0;
constexpr std::size_t kMaxVoiceSets = 16;
constexpr std::size_t kMaxVoiceKinds = 32;

// Fills tone from one JSON object and returns an empty string on success, else the message.
// Missing keys take the defaults below, so an empty object is a valid tone: a 440 Hz sine of 0.1 s
// at half gain.
std::string readTone(const nlohmann::json& item, Tone& tone)
{
    if (!item.is_object())
        return "a tone is not an object";
    const auto wave = waveNamed(item.value("wave", std::string("sine")));
    if (!wave)
        return "unknown wave in " + item.dump();
    tone.wave = *wave;
    tone.frequency = item.value("freq", 440.0);
    // Zero means no slide: the synthesiser then holds the start frequency for the whole tone.
    tone.frequencyEnd = item.value("to", 0.0);
    tone.start = item.value("at", 0.0);
    tone.length = item.value("length", 0.1);
    tone.gain = item.value("gain", 0.5);
    tone.attack = item.value("attack", 0.005);
    tone.release = item.value("release", 0.05);
    // Frequency must be above zero because the pitch slide divides by it. Attack and release are
    // not compared with the length; where the two ramps overlap, the envelope takes the lower one.
    if (!(tone.frequency > 0.0) || tone.frequencyEnd < 0.0 || tone.start < 0.0 || !(tone.length > 0.0)
        || tone.gain < 0.0 || tone.gain > 1.0 || tone.attack < 0.0 || tone.release < 0.0)
        return "a tone out of range: " + item.dump();
    return {};
}

// Returns 0 for a rate outside the limits, which cannot be mistaken for a real rate since the
// lowest accepted is 8000. Callers must test for it before synthesis, where the rate is a divisor.
int readRate(const nlohmann::json& document, int fallback)
{
    const int rate = document.value("rate", fallback);
    return rate >= kMinRate && rate <= kMaxRate ? rate : 0;
}

} // namespace

// Runs JSON to tones to samples to WAVE entries, one entry per effect. The output is written only
// as the last step, so an error in any effect returns before writeBytes is called.
std::string compileSoundEffects(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "sound effects take one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const int rate = readRate(*document, 22050);
    if (rate == 0)
        return "rate out of range";
    const auto effects = document->find("effects");
    if (effects == document->end() || !effects->is_array() || effects->empty())
        return "no \"effects\" list";
    ArchiveWriter archive;
    // Ids seen so far; a repeated id is an error here rather than a second archive entry under the
    // same key.
    std::set<std::uint32_t> seen;
    for (const nlohmann::json& effect : *effects) {
        const auto id = effect.is_object() && effect.contains("id") ? readId(effect["id"]) : std::nullopt;
        if (!id)
            return "an effect without a valid id: " + effect.dump();
        if (!seen.insert(*id).second)
            return "effect " + std::to_string(*id) + " listed twice";
        std::vector<Tone> tones;
        // The effect lasts until its latest tone stops, whatever the order of the list. Tones at 0
        // for 0.1 s and at 0.05 for 0.2 s give 0.25 s, or 5512 samples at 22050.
        double end = 0.0;
        for (const nlohmann::json& item : effect.value("tones", nlohmann::json::array())) {
            Tone tone;
            if (std::string failed = readTone(item, tone); !failed.empty())
                return "effect " + std::to_string(*id) + ": " + failed;
            end = std::max(end, tone.start + tone.length);
            tones.push_back(tone);
        }
        // Catches a missing "tones" key as well as an empty list, since both leave the vector
        // empty.
        if (tones.empty() || end > kMaxEffectSeconds)
            return "effect " + std::to_string(*id) + " has no tones or lasts too long";
        const std::vector<std::int16_t> samples = synthesise(tones, end, rate);
        archive.entry(kSoundEffectTag, *id, writeWavPcm(samples, 1, rate));
    }
    const auto bytes = archive.build();
    if (!bytes)
        return "the archive does not fit 32-bit offsets";
    return writeBytes(job.output, *bytes);
}

namespace {

// One syllable of a call: a voiced tone with two softer overtones, the
// mouth's shape, and an optional burst of noise for its consonant.
struct Syllable {
    double frequency = 200.0;
    // Pitch at the end of the syllable; 0 keeps the start pitch.
    double frequencyEnd = 0.0;
    // Whole syllable, consonant included, so a longer consonant shortens the voiced part.
    double length = 0.15;
    double consonant = 0.0; // seconds of noise at the start, 0 for none
};

// A speaker's voice, applied to every call. It changes pitch, timbre and loudness but no timing,
// so a call lasts equally long in each set.
struct VoiceSet {
    double pitch = 1.0; // factor on every syllable's pitch
    Wave wave = Wave::Saw;
    double gain = 0.4;
};

// Same contract as readTone: an empty string means the syllable was filled in.
std::string readSyllable(const nlohmann::json& item, Syllable& syllable)
{
    if (!item.is_object())
        return "a syllable is not an object";
    syllable.frequency = item.value("freq", syllable.frequency);
    syllable.frequencyEnd = item.value("to", 0.0);
    syllable.length = item.value("length", syllable.length);
    syllable.consonant = item.value("consonant", 0.0);
    // A consonant may be as long as the syllable. The voiced tones then have zero length and add
    // no samples, leaving noise alone.
    if (!(syllable.frequency >= 50.0 && syllable.frequency <= 2000.0) || syllable.frequencyEnd < 0.0
        || syllable.frequencyEnd > 2000.0 || !(syllable.length > 0.02) || syllable.consonant < 0.0
        || syllable.consonant > syllable.length)
        return "a syllable out of range: " + item.dump();
    return {};
}

// Lays the syllables one after another on a time line and returns their tones. end receives the
// total length, which the caller needs to size the sample buffer.
std::vector<Tone> speak(const VoiceSet& voice, const std::vector<Syllable>& syllables, double& end)
{
    constexpr double kGap = 0.03;
    std::vector<Tone> tones;
    double at = 0.0;
    for (const Syllable& syllable : syllables) {
        // With pitch 1.5, a syllable from 200 to 300 Hz is spoken from 300 to 450 Hz. Both ends
        // are scaled, so the slide keeps its musical interval.
        const double from = syllable.frequency * voice.pitch;
        const double to
            = (syllable.frequencyEnd > 0.0 ? syllable.frequencyEnd : syllable.frequency) * voice.pitch;
        // For noise the 4000 is not a pitch but the cut-off of the synthesiser's low-pass filter.
        if (syllable.consonant > 0.0)
            tones.push_back({ Wave::Noise, 4000.0, 0.0, at, syllable.consonant, voice.gain * 0.6, 0.002,
                syllable.consonant * 0.6 });
        // The voice starts where the noise stops, so the two follow each other instead of adding
        // up.
        const double voiced = at + syllable.consonant;
        const double length = syllable.length - syllable.consonant;
        // The three voiced gains sum to 1.55 times the voice gain. At the highest accepted gain of
        // 0.6 that is 0.93, still below the level of 1 where the mix is clamped.
        tones.push_back({ voice.wave, from, to, voiced, length, voice.gain, 0.015, length * 0.4 });
        tones.push_back(
            { Wave::Sine, from * 2.0, to * 2.0, voiced, length, voice.gain * 0.35, 0.015, length * 0.4 });
        tones.push_back(
            { Wave::Sine, from * 3.0, to * 3.0, voiced, length, voice.gain * 0.2, 0.015, length * 0.4 });
        // The gap follows the last syllable too: two syllables of 0.15 s end at 0.36 s, the final
        // 0.03 s being silence.
        at += syllable.length + kGap;
    }
    end = at;
    return tones;
}

} // namespace

// Reads and checks all sets and all calls first, then speaks each pair. Both lists are addressed
// by position, so their order in the source decides the archive keys.
std::string compileVoices(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "voices take one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const int rate = readRate(*document, 48000);
    if (rate == 0)
        return "rate out of range";
    const auto sets = document->find("sets");
    const auto kinds = document->find("kinds");
    if (sets == document->end() || !sets->is_array() || sets->empty() || sets->size() > kMaxVoiceSets)
        return "a \"sets\" list of 1 to " + std::to_string(kMaxVoiceSets) + " voice sets is needed";
    if (kinds == document->end() || !kinds->is_array() || kinds->empty() || kinds->size() > kMaxVoiceKinds)
        return "a \"kinds\" list of 1 to " + std::to_string(kMaxVoiceKinds) + " calls is needed";
    std::vector<VoiceSet> voices;
    for (const nlohmann::json& item : *sets) {
        if (!item.is_object())
            return "a voice set is not an object";
        VoiceSet voice;
        voice.pitch = item.value("pitch", 1.0);
        voice.gain = item.value("gain", voice.gain);
        // Noise is a known wave but is refused, because a voice has to carry the syllable's pitch.
        const auto wave = waveNamed(item.value("wave", std::string("saw")));
        if (!wave || *wave == Wave::Noise)
            return "unknown voice wave in " + item.dump();
        voice.wave = *wave;
        // At the extremes, 2000 Hz times pitch 4 puts the third-harmonic sine at 24000 Hz, exactly
        // half the default rate of 48000.
        if (!(voice.pitch >= 0.25 && voice.pitch <= 4.0) || !(voice.gain > 0.0 && voice.gain <= 0.6))
            return "a voice set out of range: " + item.dump();
        voices.push_back(voice);
    }
    std::vector<std::vector<Syllable>> calls;
    for (const nlohmann::json& item : *kinds) {
        std::vector<Syllable> syllables;
        // An entry that is not an object counts as an empty list, so it ends in the "without
        // syllables" error below.
        for (const nlohmann::json& part :
            item.is_object() ? item.value("syllables", nlohmann::json::array()) : nlohmann::json::array()) {
            Syllable syllable;
            if (std::string failed = readSyllable(part, syllable); !failed.empty())
                return failed;
            syllables.push_back(syllable);
        }
        if (syllables.empty())
            return "a call without syllables: " + item.dump();
        calls.push_back(std::move(syllables));
    }
    const float quality = document->value("quality", 0.0f);
    ArchiveWriter archive;
    for (std::size_t set = 0; set < voices.size(); ++set) {
        for (std::size_t kind = 0; kind < calls.size(); ++kind) {
            double end = 0.0;
            const std::vector<Tone> tones = speak(voices[set], calls[kind], end);
            // Only the call is named, because the length does not depend on the voice set.
            if (end > kMaxVoiceSeconds)
                return "call " + std::to_string(kind) + " lasts too long";
            const std::vector<std::uint8_t> ogg
                = encodeOggVorbis(synthesise(tones, end, rate), 1, rate, quality);
            if (ogg.empty())
                return "the Vorbis encoder refused voice " + std::to_string(set) + "/" + std::to_string(kind);
            // Keys start at 1: an archive key of 0 would answer for any id.
            const auto key = static_cast<std::uint32_t>(set * calls.size() + kind + 1);
            // With 3 kinds, set 1 and kind 2 get key 1 * 3 + 2 + 1 = 6. Adding a fourth kind moves
            // that pair to key 7, so whoever looks up clips must use the same number of kinds.
            archive.entry(kSoundEffectTag, key, ogg);
        }
    }
    const auto bytes = archive.build();
    if (!bytes)
        return "the archive does not fit 32-bit offsets";
    return writeBytes(job.output, *bytes);
}

// Turns chord names into frequencies, renders them as one mono piece, encodes it and adds the
// header. The samples are kept until the header is laid out, since the loop is measured in them.
std::string compileMusic(const CompileJob& job)
{
    if (job.sources.size() != 1)
        return "music takes one source";
    std::string error;
    const auto document = readJson(job.sources[0], error);
    if (!document)
        return error;
    const int rate = readRate(*document, 22050);
    if (rate == 0)
        return "rate out of range";
    MusicDescription music;
    music.tempo = document->value("tempo", 120.0);
    music.beatsPerChord = document->value("beatsPerChord", 4);
    // The gains fall back to the defaults of MusicDescription. An arpeggio gain of 0 leaves that
    // part out altogether.
    music.padGain = document->value("pad", music.padGain);
    music.bassGain = document->value("bass", music.bassGain);
    music.arpeggioGain = document->value("arpeggio", music.arpeggioGain);
    const auto arpeggioWave = waveNamed(document->value("arpeggioWave", std::string("square")));
    // The arpeggio plays the chord's notes, so unpitched noise is refused.
    if (!arpeggioWave || *arpeggioWave == Wave::Noise)
        return "unknown arpeggio wave";
    music.arpeggioWave = *arpeggioWave;
    // This also keeps the tempo from being zero before it is used as a divisor.
    if (!(music.tempo >= 30.0 && music.tempo <= 300.0) || music.beatsPerChord < 1 || music.beatsPerChord > 16)
        return "tempo or beats per chord out of range";
    for (const nlohmann::json& chord : document->value("chords", nlohmann::json::array())) {
        if (!chord.is_string())
            return "a chord must be a text of note names";
        // Names are split at white space, as in "A3 C4 E4". Their order matters: the first note
        // gives the bass, and the arpeggio steps through them as listed.
        std::istringstream names(chord.get<std::string>());
        std::vector<double> notes;
        for (std::string name; names >> name;) {
            const auto frequency = noteFrequency(name);
            if (!frequency)
                return "unknown note \"" + name + "\"";
            notes.push_back(*frequency);
        }
        // Reached by an empty or blank text, which yields no names.
        if (notes.empty())
            return "an empty chord";
        music.chords.push_back(std::move(notes));
    }
    // The same formula as in synthesiseMusic, so the limit holds for what is really rendered. At
    // tempo 120 with 4 beats, 8 chords last 0.5 * 4 * 8 = 16 s.
    const double seconds
        = 60.0 / music.tempo * music.beatsPerChord * static_cast<double>(music.chords.size());
    // No chords would give 0 seconds and pass the length test, hence the separate check.
    if (music.chords.empty() || seconds > kMaxMusicSeconds)
        return "no chords, or music longer than " + std::to_string(static_cast<int>(kMaxMusicSeconds)) + " s";
    const std::vector<std::int16_t> samples = synthesiseMusic(music, rate);
    const std::vector<std::uint8_t> ogg = encodeOggVorbis(samples, 1, rate, document->value("quality", 0.0f));
    if (ogg.empty())
        return "the Vorbis encoder refused the music";
    VcdLayout layout;
    // Counted in samples, not in encoded bytes. The piece is mono, so the vector's size is also
    // its length in time steps.
    layout.loopEnd = static_cast<std::uint32_t>(samples.size());
    layout.loopStart = 0;
    // No scramble seed: the key tables are then never read.
    static const zek::crypto::BlockCipher::InitialTable unusedTable {};
    const auto vcd = writeVcd(ogg, layout, VcdKeyTables { unusedTable, {} });
    if (!vcd)
        return "the .vcd header cannot be written";
    return writeBytes(job.output, *vcd);
}

} // namespace content::kinds
