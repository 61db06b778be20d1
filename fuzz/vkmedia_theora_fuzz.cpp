// Loads Ogg Theora movies into a video clip: the header reading, the frame
// size checks and the duration scan, then a few decode steps and a seek.
// Random bytes rarely get past the Theora headers, so an input that does not
// start with "OggS" is read as edits (offset high, offset low, xor value) to
// a valid movie with a Vorbis track encoded once at start, whose page
// checksums are then made right again so that the edits reach the codecs;
// inputs that start with "OggS" are loaded as they are.

#include "theora/TheoraAudioInterface.h"
#include "theora/TheoraAudioInterfaceFactory.h"
#include "theora/TheoraVideoClip.h"

#include "TheoraFixture.h"
#include "VectorDataSource.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const std::vector<std::uint8_t>& validMovie()
{
    static const std::vector<std::uint8_t> movie = [] {
        vktest::TheoraFixtureOptions o;
        o.width = 32;
        o.height = 32;
        o.frames = 12;
        o.keyframeInterval = 4;
        o.framesPerPage = 2;
        o.audioChannels = 1;
        o.audioRate = 8000;
        return vktest::encodeTheora(o);
    }();
    return movie;
}

class NullAudio : public vk::theora::TheoraAudioInterface {
public:
    int insertData(int**, int, float) override { return 0; }
    void beforeDestroy() override { }
    int releaseStreamVoice() override { return 0; }
    bool acquireStreamVoice() override { return true; }
};

class NullAudioFactory : public vk::theora::TheoraAudioInterfaceFactory {
public:
    vk::theora::TheoraAudioInterface* createAudioInterface(vk::theora::TheoraVideoClip*, int, int) override
    {
        return new NullAudio;
    }
};

void play(std::vector<std::uint8_t> bytes)
{
    NullAudioFactory factory;
    vk::theora::TheoraVideoClip clip(nullptr, &factory);
    if (!clip.load(std::make_unique<vktest::VectorDataSource>(std::move(bytes)), 2, 2, false))
        return;
    // Large pictures are accepted up to the cap; decoding them is slow and
    // adds nothing here.
    if (clip.width() * clip.height() > 256 * 256)
        return;
    for (int i = 0; i < 4; ++i) {
        clip.decodeNextFrame();
        clip.decodeAudio();
        clip.update(0.05f);
        clip.getNextFrame();
    }
    clip.setSeekTarget(clip.duration() * 0.6f);
    clip.performSeek();
    clip.decodeNextFrame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        play(std::vector<std::uint8_t>(data, data + size));
        return 0;
    }
    std::vector<std::uint8_t> movie = validMovie();
    for (std::size_t at = 0; at + 3 <= size; at += 3) {
        const std::size_t offset = (static_cast<std::size_t>(data[at]) << 8 | data[at + 1]) % movie.size();
        movie[offset] ^= data[at + 2];
    }
    vktest::fixOggChecksums(movie);
    play(std::move(movie));
    return 0;
}
