// Reads every file of the pack the build compiled from content/ back through
// the engine's own loaders, so that the compiler can never write what the game
// cannot read, checks that every path the game names has a compiled file, and
// compiles a seeded sample of the pack again to the same bytes.

#include "../zek/support/ContentHarness.h"
#include "../zek/support/SettleResources.h"
#include "CompiledPack.h"
#include "content/ContentCompiler.h"

#include "engine/binary/Archive.h"
#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/crypto/PayloadCheck.h"
#include "engine/file/FileFunctions.h"
#include "engine/file/FileManager.h"
#include "engine/file/Path.h"
#include "engine/level/Level.h"
#include "engine/level/LevelCluster.h"
#include "engine/model/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelResource.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Image.h"
#include "engine/render/ImageResource.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArray.h"
#include "engine/text/FontResource.h"
#include "engine/util/Database.h"
#include "engine/util/Utf8.h"
#include "kren/client/records/GuideManager.h"
#include "kren/resource/Battle2dIds.h"
#include "kren/resource/DialogTypes.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/resource/TextIds.h"
#include "sound/decoder/ISoundDecoder.h"
#include "sound/vcd/VcdContainer.h"
#include "theora/FrameConversion.h"
#include "theora/TheoraAudioInterface.h"
#include "theora/TheoraAudioInterfaceFactory.h"
#include "theora/TheoraVideoClip.h"

#include "VectorDataSource.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Read from the source tree, while every compiled file is read from the build tree, so the two
// agree only after the pack has been built from this manifest.
const fs::path kManifest = fs::path(QV_SOURCE_DIR) / "content/manifest.json";

// The pack the build compiled (the qv_resource step, which these tests
// depend on). One test compiles part of it again into a fresh folder and
// finds the same bytes, so what the other tests read is what the compiler
// writes.
const fs::path kBuiltPack = fs::path(QV_BINARY_DIR);

// The fixture has no SetUp and no state: its helpers are static and each test opens the files it
// needs itself, so the tests can run alone or in any order.
class ResourcePack : public ::testing::Test {
protected:
    static std::string root() { return kBuiltPack.string(); }
    // Joins a pack path to the build folder. The names passed in already start at the pack's own
    // top folder, as "resource/font/..." does in the font test, so they must stay relative:
    // joining an absolute path would drop the build folder.
    static std::string path(std::string_view relative) { return (kBuiltPack / relative).string(); }

    // Reads the whole text table into a map from id to Japanese text. A null text is stored as an
    // empty string, so a caller can still tell a row without text from a row that does not exist.
    // If the query cannot be prepared the map comes back empty, so a test that only loops over it
    // must first check that it holds something. With a repeated id the later row wins.
    static std::map<std::uint32_t, std::string> texts()
    {
        std::map<std::uint32_t, std::string> found;
        zek::util::Database database(path(kren::resource::text::textTable));
        const auto statement = database.prepare("select id, ja from text");
        while (statement && statement->step())
            found[static_cast<std::uint32_t>(statement->getInt(0))]
                = statement->getText(1) ? statement->getText(1) : "";
        return found;
    }
};

// A seeded sample of the manifest, every kind in it, small enough for the sanitized builds; the slow
// label compiles the whole pack from a release build (tests/content/slow/ResourcePackFullTest.cpp).
TEST_F(ResourcePack, ASeededSampleOfThePackCompilesIntoAFreshFolderToTheSameBytes)
{
    std::string error;
    const auto entries = content::readManifest(kManifest, error);
    ASSERT_TRUE(entries) << error;
    // The seed is fixed, so a failure can be repeated with the same entries as long as the
    // manifest is unchanged.
    const auto chosen = qvtest::pack::sample(*entries, 20261228u, 0.25);
    // Both sets hold the distinct kinds, one of the manifest and one of the sample. Comparing them
    // catches a sample that left out a kind with few entries, whose compiler would then not run
    // here at all.
    std::set<std::string> kinds;
    for (const content::ResourceEntry& entry : *entries)
        kinds.insert(entry.kind);
    std::set<std::string> chosenKinds;
    for (const content::ResourceEntry& entry : chosen)
        chosenKinds.insert(entry.kind);
    EXPECT_EQ(chosenKinds, kinds) << "every compiler runs";
    // Keeps the test short. The division drops the remainder, so 9 entries allow at most 3 in the
    // sample. It also pulls against the check on kinds: 10 entries of 5 kinds need at least 5 in
    // the sample, while this line allows 4.
    EXPECT_LT(chosen.size(), entries->size() / 2);
    qvtest::TempDir fresh;
    qvtest::pack::expectSameBytes(chosen, fresh.path() / "resource");
}

TEST_F(ResourcePack, EveryPathTheGameNamesHasACompiledFile)
{
    // The check for a regular file has to come first: file_size throws when the file does not
    // exist, and the && keeps it from being called then, so a missing file is reported by name and
    // the loop goes on.
    for (const std::string_view name : kren::resource::fixedPaths)
        EXPECT_TRUE(fs::is_regular_file(path(name)) && fs::file_size(path(name)) > 0) << name;
    for (const auto& program : kren::resource::render::shaderPrograms) {
        for (const std::string_view file : { program.vertex, program.fragment }) {
            // Plain concatenation with no separator added, so the shader folder constant has to
            // end with its own slash.
            const std::string name = std::string(kren::resource::render::shaderFolder) + std::string(file);
            EXPECT_TRUE(fs::is_regular_file(path(name)) && fs::file_size(path(name)) > 0) << name;
        }
    }
}

// Follows the style table in both directions: each font row must lead to a file with a glyph for
// every character of every text, and each style row must point back to one of those font rows.
TEST_F(ResourcePack, EveryFontOfTheStyleTableLoadsAndDrawsEveryText)
{
    zek::file::FileManager files { nullptr };
    // The root has to be set before the first loadNow, which is given names relative to it.
    files.setRootDirectory(root() + "/");
    zek::util::Database database(path(kren::resource::text::styleTable));
    const auto fonts = database.prepare("select font, file from font");
    ASSERT_TRUE(fonts);
    // Filled while the font rows are stepped through and used further down to check the font
    // column of the styles, so the font query has to be read to its end first.
    std::set<std::int32_t> fontIds;
    const auto allTexts = texts();
    // With no texts the glyph loop below would have nothing to look up and every font would pass.
    ASSERT_FALSE(allTexts.empty());
    while (fonts->step()) {
        fontIds.insert(fonts->getInt(0));
        char name[256];
        // The table holds only the bare file name: a row with "ipag" gives
        // "resource/font/ipag.ttf". A name too long for the buffer is cut, not written past its
        // end, and the load that follows is then asked for the shortened path.
        std::snprintf(name, sizeof name, "resource/font/%s.ttf", fonts->getText(1));
        const auto font = zek::text::FontResource::loadNow(files, name);
        ASSERT_TRUE(font) << name;
        ASSERT_FALSE(font->fonts().empty()) << name << " has no face the engine accepts";
        // Only the first accepted face is searched for glyphs; a character found just in a later
        // face of the same file counts as lacking.
        const auto& face = *font->fonts().front();
        for (const auto& [id, text] : allTexts) {
            // The copy "id = id" makes an ordinary variable of the structured binding, which not
            // every compiler lets a lambda capture directly.
            zek::util::forEachCodePoint(text, [&, id = id](std::uint32_t codePoint) {
                // Glyph 0 of a TrueType font is the mark drawn for a missing character, so only an
                // index above 0 means that the font has the character. The message prints the code
                // point in hexadecimal and then switches back to decimal for the text id.
                EXPECT_GT(face.findGlyph(codePoint), 0)
                    << name << " lacks U+" << std::hex << codePoint << " of text " << std::dec << id;
            });
        }
    }
    ASSERT_FALSE(fontIds.empty());
    // All eight columns are named though only style, font, size and yscale are read below, so a
    // table that lacks one of the others fails when the query is prepared. The reads go by
    // position: font is 1, size is 2 and yscale is 5.
    const auto styles
        = database.prepare("select style, font, size, outline, underline, yscale, slant, height from style");
    ASSERT_TRUE(styles);
    int count = 0;
    while (styles->step()) {
        ++count;
        EXPECT_TRUE(fontIds.contains(styles->getInt(1))) << "style " << styles->getInt(0);
        EXPECT_GT(styles->getInt(2), 0) << "style " << styles->getInt(0);
        EXPECT_GT(styles->getDouble(5), 0.0) << "style " << styles->getInt(0);
    }
    // A style table without rows would skip every check in the loop, so the rows are counted.
    EXPECT_GT(count, 0);
}

TEST_F(ResourcePack, EveryTextTheGameAsksForIsInTheTextTable)
{
    const auto allTexts = texts();
    // Joins two separate id lists into one, so that ids from both get the same check. An id that
    // is in both is just looked up twice.
    std::vector<std::uint32_t> asked(
        kren::resource::text_id::all.begin(), kren::resource::text_id::all.end());
    asked.insert(asked.end(), kren::resource::text_id::screenTexts.begin(),
        kren::resource::text_id::screenTexts.end());
    for (const std::uint32_t id : asked) {
        const auto found = allTexts.find(id);
        // This must end the test and not merely report, because the next line reads through the
        // iterator.
        ASSERT_NE(found, allTexts.end()) << "no text " << id;
        // Also catches a row whose text is null, since texts() stores that as an empty string.
        EXPECT_FALSE(found->second.empty()) << "text " << id;
    }
}

TEST_F(ResourcePack, EveryDialogNamesTextsOfTheTextTable)
{
    const auto allTexts = texts();
    zek::util::Database database(path(kren::resource::ui::dialogTable));
    const auto rows = database.prepare(
        "select type, error, message, title, yes, no, command, close, bg, stop from dialog");
    ASSERT_TRUE(rows);
    // Collects the types while the rows are checked, for the opposite check after the loop: every
    // type the game lists needs a row. A row of a type that is not in the list is accepted.
    std::set<std::uint32_t> types;
    while (rows->step()) {
        types.insert(static_cast<std::uint32_t>(rows->getInt(0)));
        // The positions of message, title, yes and no in the query. Only the last may be 0; a 0 in
        // the other three is looked up like any id and fails unless the text table has a text 0.
        for (const int column : { 2, 3, 4, 5 }) {
            const auto id = static_cast<std::uint32_t>(rows->getInt(column));
            if (column == 5 && id == 0)
                continue; // a single button
            EXPECT_TRUE(allTexts.contains(id))
                << "dialog " << rows->getInt(0) << " column " << column << " text " << id;
        }
    }
    for (const std::uint32_t type : kren::resource::dialog::all)
        EXPECT_TRUE(types.contains(type)) << "no dialog row of type " << type;
}

TEST_F(ResourcePack, TheGuideTableAnswersTheGuideQuery)
{
    zek::util::Database database(path(kren::resource::client::guideTable));
    // Everything below reads columns by position, so a column added or moved here shifts the
    // numbers: the ten achievement pairs fill 8 to 27, then come priority 28, probability 29,
    // groupid 30, once 31, emotion 32 and text 33.
    const auto rows = database.prepare(
        "select id, situation, areatype, battleresult, battleduration, battledurationcond, battleinterval, "
        "battleintervalcond, achievementid01, achievementstatus01, achievementid02, achievementstatus02, "
        "achievementid03, achievementstatus03, achievementid04, achievementstatus04, achievementid05, "
        "achievementstatus05, achievementid06, achievementstatus06, achievementid07, achievementstatus07, "
        "achievementid08, achievementstatus08, achievementid09, achievementstatus09, achievementid10, "
        "achievementstatus10, priority, probability, groupid, once, emotion, text from guide");
    ASSERT_TRUE(rows);
    std::set<std::int32_t> ids;
    // The codes each condition column holds.
    std::map<std::string, std::set<std::int32_t>> codes;
    while (rows->step()) {
        // insert reports false in "second" when the id is already in the set, which is how a
        // repeated guide is noticed.
        EXPECT_TRUE(ids.insert(rows->getInt(0)).second) << "guide " << rows->getInt(0) << " twice";
        EXPECT_GT(rows->getInt(29), 0) << "guide " << rows->getInt(0) << " can never be drawn";
        // Has to end the test on a null text, because the next line builds a std::string from the
        // pointer.
        ASSERT_NE(rows->getText(33), nullptr);
        EXPECT_GT(std::string(rows->getText(33)).size(), 0u);
        codes["situation"].insert(rows->getInt(1));
        codes["areatype"].insert(rows->getInt(2));
        codes["battleresult"].insert(rows->getInt(3));
        // The comparison code is counted only beside a duration other than 0. A row with duration
        // 0 therefore cannot make a comparison look covered. The interval below follows the same
        // rule.
        if (rows->getInt(4) != 0)
            codes["battledurationcond"].insert(rows->getInt(5));
        if (rows->getInt(6) != 0)
            codes["battleintervalcond"].insert(rows->getInt(7));
        // Each pair is an id column followed by its status column: pair 0 reads 8 and 9, pair 9
        // reads 26 and 27, the last before priority. A pair whose id is 0 is left out, so its
        // status does not count as covered.
        for (int pair = 0; pair < 10; ++pair) {
            if (rows->getInt(8 + pair * 2) != 0)
                codes["achievementstatus"].insert(rows->getInt(9 + pair * 2));
        }
        codes["once"].insert(rows->getInt(31));
    }
    EXPECT_FALSE(ids.empty());
    // Every condition the guide choice knows is exercised by at least one row of the pack.
    using G = kren::client::GuideManager;
    const std::vector<std::int32_t> comparisons { G::kNotEqual, G::kGreater, G::kLessOrEqual, G::kLess,
        G::kGreaterOrEqual, G::kEqual };
    // The keys must be spelled like those used with codes above. A key that was never filled gives
    // an empty set when it is looked up below, so a misspelling shows up as missing codes and not
    // as a crash.
    const std::map<std::string, std::vector<std::int32_t>> wanted {
        { "situation", { G::kSituationNever, G::kSituationTitle, G::kSituationBattle, G::kAnyCode } },
        { "areatype",
            { G::kArea0, G::kArea1, G::kArea2, G::kArea3, G::kArea4, G::kArea5, G::kArea6, G::kArea4Or5,
                G::kArea3To5, G::kAnyCode } },
        { "battleresult", { G::kResultTop, G::kResultLast, G::kResultMiddle, G::kAnyCode } },
        { "battledurationcond", comparisons },
        { "battleintervalcond", comparisons },
        { "achievementstatus", { G::kNotAchieved, G::kAchieved } },
        { "once", { G::kOncePerGroup, G::kOncePerGuide, G::kAnyCode } },
    };
    // Checks one direction only: each listed code must occur in some row, but a code in the table
    // that is not listed here passes unnoticed.
    for (const auto& [column, list] : wanted) {
        for (const std::int32_t code : list)
            EXPECT_TRUE(codes[column].contains(code)) << "no guide with " << column << " " << code;
    }
}

TEST_F(ResourcePack, TheFaceCascadeIsAnOpenCvClassifier)
{
    std::ifstream in(path(kren::resource::capture::faceCascade));
    // The buffer starts as 4096 zero bytes. A missing file leaves it that way and a short file
    // fills only its start, so in both cases the two searches below decide the result without a
    // separate check on the stream. Only this head of the file is looked at; the classifier itself
    // is not loaded.
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_NE(head.find("<opencv_storage>"), std::string::npos);
    EXPECT_NE(head.find("BOOST"), std::string::npos);
}

// Every sample of a decodable sound, through the sound library's own decoder;
// empty when it cannot be opened or ends in an error.
std::vector<std::int16_t> decodeWithTheSoundLibrary(
    const std::uint8_t* data, int size, int* rate, int* channelCode)
{
    namespace decoder = vk::sound::decoder;
    // The outputs are written only on success: the rate after a good open, the channel code with
    // each decoded block. Callers start both at 0, so a sound that does not open also shows as
    // rate 0.
    std::vector<std::int16_t> out;
    auto sound = decoder::createDecoder(data, size);
    if (!sound || sound->open(data, size) <= 0)
        return out;
    *rate = sound->getSampleRate();
    // Declared outside the loop because its result is still needed afterwards, to tell the end of
    // the sound from an error.
    decoder::SoundBlock block;
    while (sound->decode(block) > 0) {
        *channelCode = block.channelCode;
        out.insert(out.end(), block.buffer->samples(), block.buffer->samples() + block.sampleCount);
    }
    // A decoder that stops for any other reason may already have delivered good blocks. Dropping
    // them makes a sound that breaks off halfway fail just like one that never opened.
    if (block.result != decoder::kEndOfStream)
        out.clear();
    return out;
}

// Loudest sample: a sound that decodes to silence is as bad as a missing one.
int peak(const std::vector<std::int16_t>& samples)
{
    // Samples are widened to int before abs, so the lowest one, -32768, gives 32768, which 16 bits
    // could not hold. No samples give 0, which fails every loudness check.
    int loudest = 0;
    for (const std::int16_t sample : samples)
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    return loudest;
}

TEST_F(ResourcePack, EveryEffectTheGamePlaysDecodesFromTheArchive)
{
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(zek::file::readAll(path(kren::resource::sound::effectArchive), bytes));
    const zek::binary::Archive archive(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(archive.isValid());
    // Entries are found by this tag together with an id. The voice test uses the same tag on its
    // own archive.
    constexpr std::uint32_t kSoundEffectTag = 0x5F234052;
    for (const std::uint32_t id : kren::resource::effect::all) {
        const auto entry = archive.findEntry(kSoundEffectTag, id);
        // Ends the test at the first missing effect, since the copy below needs the entry's offset
        // and size. The offset counts from the start of the archive file.
        ASSERT_TRUE(entry) << "no effect " << id;
        // A copy, as the game hands the library a copy of the entry's bytes.
        const std::vector<std::uint8_t> sound(
            bytes.begin() + entry->offset, bytes.begin() + entry->offset + entry->size);
        int rate = 0;
        int channels = 0;
        const auto samples
            = decodeWithTheSoundLibrary(sound.data(), static_cast<int>(sound.size()), &rate, &channels);
        EXPECT_GT(samples.size(), 0u) << "effect " << id;
        // 2000 is about 6 % of the 16-bit full scale of 32767, enough to tell a real sound from
        // silence or faint noise.
        EXPECT_GT(peak(samples), 2000) << "effect " << id;
        EXPECT_GT(rate, 0) << "effect " << id;
    }
}

TEST_F(ResourcePack, EveryVoiceOfTheVoiceTableDecodesAsItsOwnMonoClip)
{
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(zek::file::readAll(path(kren::resource::sound::voiceArchive), bytes));
    const zek::binary::Archive archive(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(archive.isValid());
    constexpr std::uint32_t kSoundEffectTag = 0x5F234052;
    constexpr int kSets = 6; // the VOICE_DIR choices
    constexpr int kKinds = 8; // chi, kan, noten, pon, richi, ron, tenpai, tsumo
    // Holds the complete bytes of every clip seen so far, across all sets and kinds, so a clip
    // copied under a second key is found wherever the first one was.
    std::set<std::vector<std::uint8_t>> clips;
    for (int set = 0; set < kSets; ++set) {
        for (int kind = 0; kind < kKinds; ++kind) {
            // The sound player's key of a clip.
            const auto key = static_cast<std::uint32_t>(set * kKinds + kind + 1);
            // The keys number the clips set by set, starting at 1: set 0 kind 0 is 1, set 1 kind 0
            // is 9, and set 5 kind 7 is 5 * 8 + 7 + 1 = 48. A change to the number or order of
            // kinds moves the key of nearly every clip.
            const auto entry = archive.findEntry(kSoundEffectTag, key);
            ASSERT_TRUE(entry) << "no voice " << set << "/" << kind;
            const std::vector<std::uint8_t> clip(
                bytes.begin() + entry->offset, bytes.begin() + entry->offset + entry->size);
            EXPECT_TRUE(clips.insert(clip).second) << "voice " << set << "/" << kind << " repeats another";
            int rate = 0;
            int channelCode = 0;
            const auto samples
                = decodeWithTheSoundLibrary(clip.data(), static_cast<int>(clip.size()), &rate, &channelCode);
            ASSERT_GT(samples.size(), 0u) << "voice " << set << "/" << kind << " does not decode";
            // The length limits below count samples, so they are times only because the rate and
            // the single channel are fixed here: 48000 / 5 = 9600 samples are 0.2 s and 96000 are
            // 2 s.
            EXPECT_EQ(rate, 48000) << "voice " << set << "/" << kind;
            EXPECT_EQ(channelCode, vk::sound::decoder::kChannelMono) << "voice " << set << "/" << kind;
            EXPECT_GT(peak(samples), 2000) << "voice " << set << "/" << kind;
            // A call, not a click and not a speech.
            EXPECT_GE(samples.size(), 48000u / 5) << "voice " << set << "/" << kind;
            EXPECT_LE(samples.size(), 48000u * 2) << "voice " << set << "/" << kind;
        }
    }
    // Looks only at key 49, the first one after the last set; higher keys are not tried.
    EXPECT_FALSE(archive.findEntry(kSoundEffectTag, kSets * kKinds + 1)) << "only the table's clips";
}

TEST_F(ResourcePack, EveryMusicLoopsOverItsWholeVorbisStream)
{
    for (const std::string_view name : kren::resource::sound::music) {
        // A fresh buffer for each piece, because the header conversion and the descrambling below
        // are handed this buffer itself and have no other output. The order matters: the header is
        // converted before it is read, and the payload is descrambled before it is decoded.
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(zek::file::readAll(path(name), bytes)) << name;
        const int size = static_cast<int>(bytes.size());
        ASSERT_TRUE(vk::sound::vcd::isHeaded(bytes.data(), size)) << name;
        ASSERT_EQ(vk::sound::vcd::convertHeader(bytes.data(), size), 0) << name;
        vk::sound::vcd::VcdHeader header;
        ASSERT_TRUE(vk::sound::vcd::readHeader(bytes.data(), size, header)) << name;
        EXPECT_TRUE(header.loops()) << name;
        // Together with the check of loopEnd against the number of decoded samples, this pins the
        // loop to the whole piece. loopEnd is one past the last sample: a piece of 480000 samples
        // has samples 0 to 479999 and a loopEnd of 480000.
        EXPECT_EQ(header.loopStart, 0) << name;
        ASSERT_EQ(vk::sound::vcd::descramblePayload(bytes.data(), size), 0) << name;
        int rate = 0;
        int channelCode = 0;
        // The decoder gets only what follows the header, so both the pointer and the size move by
        // headerSize.
        const auto samples = decodeWithTheSoundLibrary(
            bytes.data() + header.headerSize, size - header.headerSize, &rate, &channelCode);
        ASSERT_GT(samples.size(), 0u) << name << " does not decode";
        EXPECT_EQ(channelCode, vk::sound::decoder::kChannelMono) << name;
        // The loop covers the whole piece, so the music repeats without a gap.
        EXPECT_EQ(static_cast<std::int64_t>(samples.size()), header.loopEnd) << name;
        EXPECT_GT(peak(samples), 4000) << name;
        // At a rate of 44100 this asks for 220500 samples. Samples can stand for time here because
        // the music is checked to be mono.
        EXPECT_GE(samples.size(), static_cast<std::size_t>(rate) * 5) << name << " is shorter than 5 s";
    }
}

// Takes the movie's sound as the movie audio would, and keeps its loudest sample.
struct SoundTrack {
    // Stays 0 until the player asks the factory for an audio interface, so the later check for 1
    // also fails for a movie without sound.
    int channels = 0;
    int peak = 0;
};

// Stands in for a real audio output: it plays nothing, reports a voice as available at once and
// only measures what it is given.
class SoundTrackRecorder : public vk::theora::TheoraAudioInterface {
public:
    explicit SoundTrackRecorder(SoundTrack& track)
        : m_track(track)
    {
    }
    int insertData(int** pcm, int sampleCount, float) override
    {
        // Reads the first channel only, which is enough because the movie is required to have one.
        // The values are the decoder's fixed-point integers, not 16-bit samples, so the limit the
        // test applies is on that scale.
        for (int i = 0; i < sampleCount; ++i)
            m_track.peak = std::max(m_track.peak, std::abs(pcm[0][i]));
        return 0;
    }
    void beforeDestroy() override { }
    int releaseStreamVoice() override { return 0; }
    bool acquireStreamVoice() override { return true; }

private:
    // A reference into the factory, so the factory has to outlive every recorder it makes. The
    // movie test declares the factory before the clip, which destroys the clip first.
    SoundTrack& m_track;
};

class SoundTrackFactory : public vk::theora::TheoraAudioInterfaceFactory {
public:
    vk::theora::TheoraAudioInterface* createAudioInterface(
        vk::theora::TheoraVideoClip*, int channels, int) override
    {
        track.channels = channels;
        // The factory keeps no pointer to the recorder it hands out. The results go to the
        // factory's own track, where the test can read them without access to the recorder.
        return new SoundTrackRecorder(track);
    }
    SoundTrack track;
};

TEST_F(ResourcePack, TheLogoMoviePlaysThroughTheVideoPlayer)
{
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(zek::file::readAll(path(kren::resource::movie::logo), bytes));
    // Given both to load and to bytesPerPixel, so that the stride and pixel steps below match the
    // format in which the frames are decoded.
    constexpr int kLuma = 7;
    SoundTrackFactory sound;
    vk::theora::TheoraVideoClip clip(nullptr, &sound);
    clip.load(vktest::sourceOf(bytes), kLuma, 4, false);
    ASSERT_TRUE(clip.isLoaded());
    // Theora codes pictures in blocks of 16 pixels, so a width such as 1280 = 80 * 16 fills its
    // blocks without padding.
    EXPECT_EQ(clip.width() % 16, 0);
    EXPECT_GE(clip.duration(), 2.0f);
    EXPECT_LE(clip.duration(), 10.0f) << "a long logo slows every start";
    EXPECT_EQ(sound.track.channels, 1) << "the companion sound";

    // The text fades in and out: the first frame is dark, a middle one shows
    // bright glyphs, so the movie is not a still or a blank.
    const int stride = clip.width() * vk::theora::bytesPerPixel(kLuma);
    std::vector<int> brightest;
    // The limit ends the test if the player neither finishes nor reports an error; the frame count
    // check after the loop then fails instead of the test hanging.
    for (int guard = 0; guard < 10000; ++guard) {
        const int result = clip.decodeNextFrame();
        // Takes every finished frame before decoding goes on, since one call may leave none, one
        // or several. The pixels are read before pop, which gives the frame back to the queue.
        while (vk::theora::TheoraVideoFrame* frame = clip.frameQueue().frontReady()) {
            int most = 0;
            for (int y = 0; y < clip.height(); ++y)
                for (int x = 0; x < clip.width(); ++x)
                    most = std::max(most,
                        static_cast<int>(frame->pixels()[y * stride + x * vk::theora::bytesPerPixel(kLuma)]));
            brightest.push_back(most);
            clip.frameQueue().pop();
        }
        // A negative result stops at once, but 0 stops only when all frames have been collected.
        // With 90 frames and 89 taken, a 0 leads to another call, so a frame that comes late is
        // not lost.
        if (result < 0 || (result == 0 && brightest.size() >= static_cast<std::size_t>(clip.frameCount())))
            break;
    }
    ASSERT_EQ(brightest.size(), static_cast<std::size_t>(clip.frameCount()));
    EXPECT_LT(brightest.front(), 80);
    EXPECT_GT(brightest[brightest.size() / 2], 180);
    EXPECT_LT(brightest.back(), 120);
    clip.decodeAudio();
    // 1 << 20 is 1048576; shifted down by the 9 bits it is 2048 on the 16-bit scale, close to the
    // 2000 asked of effects and voices.
    EXPECT_GT(sound.track.peak, 1 << 20) << "fixed point, 9 bits below the 16-bit range";
}

// The engine's context over the compiled pack: its resource manager loads
// files on its loader thread and builds them over an inert renderer.
class PackContext {
public:
    explicit PackContext(const std::string& root)
        : m_context(std::make_shared<zektest::HarnessContext>(false))
    {
        // The root is set before the resource manager is asked for, so no load can begin with
        // another folder.
        m_context->getFileManager().setRootDirectory(root + "/");
        m_context->getRenderer();
        m_context->getResourceManager();
    }
    // Other objects hold the context too, so it is finalized here explicitly and not left to the
    // last shared pointer. Whatever uses the pack should be declared after it, so that it is
    // destroyed before this runs.
    ~PackContext() { m_context->finalize(); }

    const std::shared_ptr<zektest::HarnessContext>& context() const { return m_context; }

    // Steps until the manager is idle; false after the deadline.
    bool settle()
    {
        return zektest::settleResources(m_context->getResourceManager(), m_context, m_context->getRenderer());
    }

    // Requests the resource and steps until the manager is idle; false after the deadline.
    bool load(const std::shared_ptr<zek::resource::Resource>& resource)
    {
        // True means only that the manager became idle in time, not that the resource is good.
        // Callers therefore look at the resource as well, through isLoaded or the decoded width.
        m_context->getResourceManager().request(resource);
        return settle();
    }

private:
    std::shared_ptr<zektest::HarnessContext> m_context;
};

// Keeps the size of the picture the loader decoded (the inert renderer makes empty images).
class DecodedPicture : public zek::render::ImageResource {
public:
    using ImageResource::ImageResource;
    void upload(zek::resource::ResourceManager& manager, zek::render::Renderer& renderer) override
    {
        // The width is noted before the base class takes over the upload. Without a bitmap it
        // stays 0, which the tests read as a picture that did not decode.
        if (bitmap())
            width = bitmap()->width();
        ImageResource::upload(manager, renderer);
    }
    int width = 0;
};

// The texture path of a model's texture as the game makes it.
std::string texturePath(std::string_view modelPath, std::string_view folder, const std::string& name)
{
    const std::string model(modelPath);
    // The folder sits beside the model file: "a/tile/tile.bin" with folder "day" and texture
    // "face" gives "a/tile/day/face.bin". The model path needs a slash, since without one the
    // whole file name would be taken as the folder.
    return model.substr(0, model.rfind('/')) + "/" + std::string(folder) + "/" + name + ".bin";
}

TEST_F(ResourcePack, EveryModelLoadsWithEveryTextureOfEveryFolderItIsShownWith)
{
    using namespace kren::resource::battle;
    std::vector<std::pair<std::string, std::set<std::string>>> models = {
        { std::string(tileModel), { tileTextureFolderByArea.begin(), tileTextureFolderByArea.end() } },
        { std::string(diceModel), { std::string(diceTextureFolder) } },
        { std::string(stickModel), { std::string(stickTextureFolder) } },
    };
    for (const MapChoice& choice : mapByArea) {
        char name[128];
        const std::string map(choice.map);
        // The map name goes into the format twice. The temporary string made from mapFormat lives
        // until the call ends, so its c_str stays valid throughout.
        std::snprintf(name, sizeof name, std::string(mapFormat).c_str(), map.c_str(), map.c_str());
        auto found
            = std::find_if(models.begin(), models.end(), [&](const auto& m) { return m.first == name; });
        // Areas may share a map and differ only in textures. Such a map gets one entry whose set
        // gathers the folders, so the model is loaded once and a folder named twice is checked
        // once. insert returns the place of the new entry, which keeps the iterator valid even if
        // the vector moved.
        if (found == models.end())
            found = models.insert(models.end(), { name, {} });
        found->second.insert(std::string(choice.textureFolder));
    }
    PackContext context(root());
    for (const auto& [modelPath, folders] : models) {
        SCOPED_TRACE(modelPath);
        auto model = std::make_shared<zek::model::ModelResource>(modelPath);
        ASSERT_TRUE(context.load(model));
        ASSERT_TRUE(model->isLoaded());
        ASSERT_TRUE(model->model());
        ASSERT_FALSE(model->model()->meshes().empty());
        for (const auto& mesh : model->model()->meshes())
            EXPECT_FALSE(mesh->geometries().empty());
        // A model without textures would skip the loop below and pass with no picture checked.
        ASSERT_GT(model->model()->textures()->size(), 0u);
        // Every texture is checked in every folder: 3 textures and 4 folders make 12 pictures, so
        // one missing from a single area's folder is found.
        for (std::size_t t = 0; t < model->model()->textures()->size(); ++t) {
            const std::string name = model->model()->textures()->at(t)->name();
            for (const std::string& folder : folders) {
                const std::string picture = texturePath(modelPath, folder, name);
                // A checked payload: the loader would decode a plain picture too.
                std::vector<std::uint8_t> bytes;
                ASSERT_TRUE(zek::file::readAll(path(picture), bytes)) << picture;
                // The payload is checked against the texture's bare name, without folder or
                // extension. The pictures opened by path further down use their file stem for the
                // same purpose, so a renamed file needs compiling again under its new name.
                EXPECT_GT(zek::crypto::verifyAndDecryptPayload(name, bytes), 0) << picture;
                auto image = std::make_shared<DecodedPicture>(picture);
                ASSERT_TRUE(context.load(image));
                EXPECT_GT(image->width, 0) << picture << " did not decode";
            }
        }
    }
    // The pictures the game opens by path: checked payloads that decode.
    std::vector<std::string_view> pictures(
        kren::resource::ui::albumMasks.begin(), kren::resource::ui::albumMasks.end());
    pictures.push_back(kren::resource::ui::wipeFrame);
    for (const std::string_view picture : pictures) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(zek::file::readAll(path(picture), bytes)) << picture;
        EXPECT_GT(zek::crypto::verifyAndDecryptPayload(zek::file::fileStem(picture), bytes), 0) << picture;
        auto image = std::make_shared<DecodedPicture>(std::string(picture));
        ASSERT_TRUE(context.load(image));
        EXPECT_GT(image->width, 0) << picture << " did not decode";
    }
    // The tile model: the face, the body and the shadow pass's box.
    auto tile = std::make_shared<zek::model::ModelResource>(std::string(tileModel));
    ASSERT_TRUE(context.load(tile));
    EXPECT_EQ(tile->model()->meshes().size(), 3u);
}

// The objects a screen looks up exist, play every common clip, and carry a
// text mesh where the screen sets a text.
void checkObject(const std::shared_ptr<zek::cluster::ClusterObject>& object, std::uint32_t id, bool withText)
{
    // A failed ASSERT leaves only this helper, not the test that called it. A caller that goes on
    // to use the object has to check the pointer again.
    ASSERT_TRUE(object) << "no object " << id;
    for (const std::uint32_t clip : kren::resource::scene::clip::all)
        EXPECT_TRUE(object->playAnimation(clip)) << "object " << id << " lacks clip " << clip;
    if (withText) {
        EXPECT_TRUE(object->setText("テキスト", 0)) << "object " << id << " has no text mesh";
    }
}

TEST_F(ResourcePack, TheDialogClusterHoldsEveryPartTheMessageBoxesPlace)
{
    namespace dialog = kren::resource::scene::dialog;
    PackContext pack(root());
    auto manager = std::make_shared<zek::cluster::ClusterManager>(pack.context());
    ASSERT_TRUE(manager->loadCluster(std::string(kren::resource::ui::dialogCluster)));
    // The cluster is loaded through the resource manager, so objects are created only after it is
    // idle.
    ASSERT_TRUE(pack.settle());
    for (const std::uint32_t id : dialog::objects) {
        const bool withText
            = std::find(dialog::withText.begin(), dialog::withText.end(), id) != dialog::withText.end();
        checkObject(manager->createObject(id), id, withText);
    }
    // Buttons answer a click at their middle.
    for (const std::uint32_t id : dialog::buttons) {
        const auto button = manager->createObject(id);
        ASSERT_TRUE(button);
        // The button is freshly created and not placed in a level, so it is first brought to its
        // shown clip, and the point is in its own coordinates with the origin at its middle.
        button->playAnimation(kren::resource::scene::clip::shown);
        EXPECT_TRUE(button->hitTest({ 0.0f, 0.0f })) << "button " << id;
    }
}

class ScreenLevel : public zek::level::Level {
public:
    using Level::Level;
    std::shared_ptr<zek::cluster::ClusterManager> manager;
    // Makes the level use the manager the test holds, so that hit tests and created objects refer
    // to the same clusters. The manager has to be set before load is called.
    std::shared_ptr<zek::cluster::ClusterManager> getClusterManager() override { return manager; }
};

TEST_F(ResourcePack, TheLogoLevelHoldsTheMovieAndASkipAreaOverTheScreen)
{
    namespace logo = kren::resource::scene::logo;
    PackContext pack(root());
    auto manager = std::make_shared<zek::cluster::ClusterManager>(pack.context());
    auto level = std::make_shared<ScreenLevel>(pack.context());
    level->manager = manager;
    level->load(std::string(kren::resource::ui::logoLevel));
    ASSERT_TRUE(pack.settle());
    // The order is load, settle, layout, open. The hit tests below depend on where layout puts the
    // objects, and layout needs the resources that settle waits for.
    level->layout();
    level->open();
    for (const std::uint32_t id : logo::nodes)
        checkObject(level->findObject(id), id, false);
    // A tap anywhere on the 1280 x 720 screen finds the skip area.
    for (const glm::vec2 point : { glm::vec2(640, 360), glm::vec2(10, 10), glm::vec2(1270, 710) })
        EXPECT_EQ(manager->hitTest(point), level->findObject(logo::skipArea)) << point.x << ", " << point.y;
}

TEST_F(ResourcePack, TheTitleLevelHoldsEveryObjectGroupAndClipTheTitleUses)
{
    namespace title = kren::resource::scene::title;
    PackContext pack(root());
    auto manager = std::make_shared<zek::cluster::ClusterManager>(pack.context());
    auto level = std::make_shared<ScreenLevel>(pack.context());
    level->manager = manager;
    level->load(std::string(kren::resource::ui::titleLevel));
    ASSERT_TRUE(pack.settle());
    level->layout();
    level->open();
    for (const std::uint32_t id : title::objects) {
        const bool withText
            = std::find(title::withText.begin(), title::withText.end(), id) != title::withText.end();
        const auto object = level->findObject(id);
        checkObject(object, id, withText);
        // Groups that settle play the settled clip on every object in them.
        if (object) {
            EXPECT_TRUE(object->playAnimation(title::settledClip)) << "object " << id << " cannot settle";
        }
    }
    for (const std::uint32_t id : title::buttons) {
        const auto button = level->findObject(id);
        ASSERT_TRUE(button);
        for (const std::uint32_t clip : { title::pressClip, title::enabledClip, title::disabledClip })
            EXPECT_TRUE(button->playAnimation(clip)) << "button " << id << " clip " << clip;
    }
    const auto effect = level->findObject(title::startEffect);
    for (const std::uint32_t clip :
        { title::effectPlayClip, title::effectRestClip, title::effectRestOtherClip })
        EXPECT_TRUE(effect->playAnimation(clip)) << "start effect clip " << clip;
    for (const std::uint32_t id : title::groups)
        EXPECT_TRUE(level->findGroup(id)) << "no group " << id;
    // The intro settles on its own: every object of the intro group holds the settled clip.
    const auto intro = level->findGroup(title::introGroup);
    ASSERT_TRUE(intro);
    // Counts the visited objects, because a group without cluster objects would otherwise pass the
    // check inside the callback without running it.
    int introObjects = 0;
    intro->forEachClusterObject([&](const std::shared_ptr<zek::cluster::ClusterObject>& object) {
        ++introObjects;
        EXPECT_EQ(object->currentAnimationId(), title::settledClip);
    });
    EXPECT_GT(introObjects, 0);
}

// A level of the pack, laid out and opened over its own cluster manager.
struct OpenedLevel {
    OpenedLevel(const std::string& root, std::string_view path)
        : pack(root)
        , manager(std::make_shared<zek::cluster::ClusterManager>(pack.context()))
        , level(std::make_shared<ScreenLevel>(pack.context()))
    {
        level->manager = manager;
        level->load(std::string(path));
        // Kept for the test to check, since an ASSERT cannot be used in a constructor. Layout and
        // opening are run whatever the result, so a test should look at this before it trusts what
        // it finds in the level.
        settled = pack.settle();
        level->layout();
        level->open();
    }
    // Has to be the first member: the manager and the level are built from its context, and
    // members are destroyed in reverse, so both are released before the pack finalizes the
    // context.
    PackContext pack;
    std::shared_ptr<zek::cluster::ClusterManager> manager;
    std::shared_ptr<ScreenLevel> level;
    bool settled = false;
};

TEST_F(ResourcePack, TheOverlaysHoldTheirNodesAndMeshes)
{
    namespace pop = kren::resource::scene::achievementPop;
    {
        // Each level gets a block of its own, so its context is finalized before the next one is
        // opened.
        OpenedLevel opened(root(), kren::resource::ui::achievementPopLevel);
        ASSERT_TRUE(opened.settled);
        const auto object = opened.level->findObject(pop::pop);
        checkObject(object, pop::pop, false);
        ASSERT_TRUE(object);
        for (const std::uint32_t mesh : pop::textMeshes)
            EXPECT_TRUE(object->setText("1", mesh)) << "no text mesh " << mesh;
        for (const std::uint32_t mesh : pop::pictureMeshes)
            EXPECT_TRUE(object->setVisible(mesh, true)) << "no mesh " << mesh;
    }
    {
        OpenedLevel opened(root(), kren::resource::ui::noticeLevel);
        ASSERT_TRUE(opened.settled);
        checkObject(opened.level->findObject(kren::resource::scene::notice::banner),
            kren::resource::scene::notice::banner, true);
    }
    {
        OpenedLevel opened(root(), kren::resource::ui::frontLevel);
        EXPECT_TRUE(opened.settled);
        // For this level nothing is looked up; it only has to load and reach the open state.
        EXPECT_TRUE(opened.level->isOpen());
    }
}

TEST_F(ResourcePack, TheLoadingLevelHoldsTheMarkAndItsTexts)
{
    using OverlayLevel = ScreenLevel;
    namespace loading = kren::resource::scene::loading;
    PackContext pack(root());
    auto manager = std::make_shared<zek::cluster::ClusterManager>(pack.context());
    auto level = std::make_shared<OverlayLevel>(pack.context());
    level->manager = manager;
    level->load(std::string(kren::resource::ui::loadingLevel));
    ASSERT_TRUE(pack.settle());
    level->layout();
    level->open();
    for (const std::uint32_t id : loading::nodes) {
        const bool withText
            = std::find(loading::withText.begin(), loading::withText.end(), id) != loading::withText.end();
        checkObject(level->findObject(id), id, withText);
    }
}

TEST_F(ResourcePack, TheBattle2dLevelHoldsEveryElementTheBattleScreenUses)
{
    namespace battle2d = kren::resource::scene::battle2d;
    OpenedLevel opened(root(), kren::resource::ui::battle2dLevel);
    ASSERT_TRUE(opened.settled);
    for (const std::uint32_t id : battle2d::objects)
        checkObject(opened.level->findObject(id), id, false);
    for (const std::uint32_t id : battle2d::groups)
        EXPECT_TRUE(opened.level->findGroup(id)) << "no group " << id;
    for (const std::uint32_t id : battle2d::nodes)
        EXPECT_TRUE(opened.level->findNode(0, id)) << "no node " << id;
    // These are created from the cluster manager by id, since they are not looked up among the
    // objects placed in the level.
    for (const std::uint32_t id : battle2d::models)
        checkObject(opened.manager->createObject(id), id, false);
    // Prefers the object placed in the level and otherwise creates one from the cluster, so the
    // tables below can name both sorts. It gives null when neither exists, which is why each use
    // is followed by an ASSERT.
    const auto find = [&](std::uint32_t id) {
        const auto placed = opened.level->findObject(id);
        return placed ? placed : opened.manager->createObject(id);
    };
    // A mesh id of 0 marks an unused place in an entry and is skipped, so an entry can name fewer
    // meshes than it has room for. The mesh, group and clip tables below follow the same rule.
    for (const auto& entry : battle2d::textMeshes) {
        const auto object = find(entry.object);
        ASSERT_TRUE(object) << entry.object;
        for (const std::uint32_t mesh : entry.meshes)
            if (mesh != 0) {
                EXPECT_TRUE(object->findTextMeshObject(mesh))
                    << "object " << entry.object << " mesh " << mesh;
            }
    }
    for (const std::uint32_t id : battle2d::withText) {
        const auto object = find(id);
        ASSERT_TRUE(object) << id;
        EXPECT_TRUE(object->setText("テキスト", 0)) << "object " << id << " has no text mesh";
    }
    for (const auto& entry : battle2d::meshes) {
        const auto object = find(entry.object);
        ASSERT_TRUE(object) << entry.object;
        for (const std::uint32_t mesh : entry.meshes)
            if (mesh != 0) {
                EXPECT_TRUE(object->setVisible(mesh, true)) << "object " << entry.object << " mesh " << mesh;
            }
    }
    // Nodes and objects are searched for inside the named group and not in the whole level, so one
    // that exists but was put in another group fails.
    for (const auto& entry : battle2d::inGroups) {
        const auto group = opened.level->findGroup(entry.group);
        ASSERT_TRUE(group) << entry.group;
        for (const std::uint32_t id : entry.nodes)
            if (id != 0) {
                EXPECT_TRUE(group->findNode(0, id)) << "group " << entry.group << " node " << id;
            }
        for (const std::uint32_t id : entry.objects)
            if (id != 0)
                checkObject(group->findObject(id), id, false);
    }
    {
        const auto group = opened.level->findGroup(battle2d::levelGroup);
        // A missing group gives null here instead of a call through a null pointer, and the ASSERT
        // that follows reports both cases.
        const auto progress = group ? group->findObject(battle2d::levelProgress) : nullptr;
        ASSERT_TRUE(progress);
        for (const std::uint32_t mesh : battle2d::levelProgressMeshes)
            EXPECT_TRUE(progress->setVisible(mesh, true)) << "level progress mesh " << mesh;
    }
    for (const auto& entry : battle2d::clips) {
        const auto object = find(entry.object);
        ASSERT_TRUE(object) << entry.object;
        for (const std::uint32_t clip : entry.clips)
            if (clip != 0) {
                EXPECT_TRUE(object->playAnimation(clip)) << "object " << entry.object << " clip " << clip;
            }
    }
    // Every placed object knows the clips its node opens and closes it with.
    opened.level->forEachNode([](const std::shared_ptr<zek::level::LevelNode>& node) {
        // The level holds other kinds of node as well; for those the cast gives null and they are
        // passed over, as are cluster nodes without an object.
        const auto cluster = std::dynamic_pointer_cast<zek::level::LevelCluster>(node);
        if (cluster && cluster->object()) {
            EXPECT_TRUE(cluster->object()->playAnimation(cluster->openAnimationId())) << node->nodeId();
            EXPECT_TRUE(cluster->object()->playAnimation(cluster->closeAnimationId())) << node->nodeId();
        }
    });
    const auto allTexts = texts();
    // The count is tested first because at() throws for an unknown id; with && a missing text is
    // reported and the loop goes on to the next.
    for (const std::uint32_t id : battle2d::texts)
        EXPECT_TRUE(allTexts.count(id) != 0 && !allTexts.at(id).empty()) << "no text " << id;
}

} // namespace
