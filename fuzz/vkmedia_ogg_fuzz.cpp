// Feeds Ogg Vorbis streams to the Ogg decoder. Random bytes rarely get past
// the Vorbis headers, so an input that does not start with "OggS" is read as
// edits (offset high, offset low, xor value) to a valid stream encoded once
// at start; inputs that start with "OggS" are decoded as they are.

#include "sound/decoder/SoundDecoderOgg.h"

#include "OggVorbisFixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const std::vector<std::uint8_t>& validStream()
{
    static const std::vector<std::uint8_t> stream =
        vktest::encodeOggVorbis(vktest::sineWave(8000, 2, 22050, 440.0, 9000.0), 2, 22050, 0.1f);
    return stream;
}

void decode(const std::uint8_t* data, std::size_t size, float seekTo)
{
    using namespace vk::sound::decoder;
    std::unique_ptr<SoundDecoderOgg> ogg(new SoundDecoderOgg());
    if (!ogg || ogg->open(data, static_cast<int>(size)) <= 0)
        return;
    SoundBlock block;
    for (int i = 0; i < 32 && ogg->decode(block) > 0; ++i) {
    }
    ogg->seek(seekTo);
    ogg->decode(block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        decode(data, size, 0.1f);
        return 0;
    }
    std::vector<std::uint8_t> stream = validStream();
    if (stream.empty())
        return 0;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::size_t at = ((std::size_t(data[i]) << 8) | data[i + 1]) % stream.size();
        stream[at] ^= data[i + 2];
    }
    // An odd length also cuts the stream short.
    if (size % 3 == 1)
        stream.resize(stream.size() * data[size - 1] / 256);
    decode(stream.data(), stream.size(), size > 0 ? data[0] / 100.0f : 0.0f);
    return 0;
}
