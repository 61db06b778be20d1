// The sound kinds: "sound-effects" (one JSON of effects, each a list of
// tones, written as a chunk archive of RIFF WAVE files keyed by effect id)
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
constexpr double kMaxMusicSeconds = 60.0;

std::string readTone(const nlohmann::json& item, Tone& tone)
{
    if (!item.is_object())
        return "a tone is not an object";
    const auto wave = waveNamed(item.value("wave", std::string("sine")));
    if (!wave)
        return "unknown wave in " + item.dump();
    tone.wave = *wave;
    tone.frequency = item.value("freq", 440.0);
    tone.frequencyEnd = item.value("to", 0.0);
    tone.start = item.value("at", 0.0);
    tone.length = item.value("length", 0.1);
    tone.gain = item.value("gain", 0.5);
    tone.attack = item.value("attack", 0.005);
    tone.release = item.value("release", 0.05);
    if (!(tone.frequency > 0.0) || tone.frequencyEnd < 0.0 || tone.start < 0.0 || !(tone.length > 0.0)
        || tone.gain < 0.0 || tone.gain > 1.0 || tone.attack < 0.0 || tone.release < 0.0)
        return "a tone out of range: " + item.dump();
    return {};
}

int readRate(const nlohmann::json& document, int fallback)
{
    const int rate = document.value("rate", fallback);
    return rate >= kMinRate && rate <= kMaxRate ? rate : 0;
}

} // namespace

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
    std::set<std::uint32_t> seen;
    for (const nlohmann::json& effect : *effects) {
        const auto id = effect.is_object() && effect.contains("id") ? readId(effect["id"]) : std::nullopt;
        if (!id)
            return "an effect without a valid id: " + effect.dump();
        if (!seen.insert(*id).second)
            return "effect " + std::to_string(*id) + " listed twice";
        std::vector<Tone> tones;
        double end = 0.0;
        for (const nlohmann::json& item : effect.value("tones", nlohmann::json::array())) {
            Tone tone;
            if (std::string failed = readTone(item, tone); !failed.empty())
                return "effect " + std::to_string(*id) + ": " + failed;
            end = std::max(end, tone.start + tone.length);
            tones.push_back(tone);
        }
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
    music.padGain = document->value("pad", music.padGain);
    music.bassGain = document->value("bass", music.bassGain);
    music.arpeggioGain = document->value("arpeggio", music.arpeggioGain);
    const auto arpeggioWave = waveNamed(document->value("arpeggioWave", std::string("square")));
    if (!arpeggioWave || *arpeggioWave == Wave::Noise)
        return "unknown arpeggio wave";
    music.arpeggioWave = *arpeggioWave;
    if (!(music.tempo >= 30.0 && music.tempo <= 300.0) || music.beatsPerChord < 1 || music.beatsPerChord > 16)
        return "tempo or beats per chord out of range";
    for (const nlohmann::json& chord : document->value("chords", nlohmann::json::array())) {
        if (!chord.is_string())
            return "a chord must be a text of note names";
        std::istringstream names(chord.get<std::string>());
        std::vector<double> notes;
        for (std::string name; names >> name;) {
            const auto frequency = noteFrequency(name);
            if (!frequency)
                return "unknown note \"" + name + "\"";
            notes.push_back(*frequency);
        }
        if (notes.empty())
            return "an empty chord";
        music.chords.push_back(std::move(notes));
    }
    const double seconds
        = 60.0 / music.tempo * music.beatsPerChord * static_cast<double>(music.chords.size());
    if (music.chords.empty() || seconds > kMaxMusicSeconds)
        return "no chords, or music longer than " + std::to_string(static_cast<int>(kMaxMusicSeconds)) + " s";
    const std::vector<std::int16_t> samples = synthesiseMusic(music, rate);
    const std::vector<std::uint8_t> ogg = encodeOggVorbis(samples, 1, rate, document->value("quality", 0.0f));
    if (ogg.empty())
        return "the Vorbis encoder refused the music";
    VcdLayout layout;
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
