/*
 * Builds scrambled and plain containers with the content writer and checks that the vcd functions
 * undo them in place. The order is convertHeader, which turns the big-endian header into host
 * order, then readHeader for the fields and descramblePayload for the bytes behind the header. The
 * state lives in the loaded bytes themselves: a first byte of 0 marks a converted header, and a
 * cleared seed marks a payload already descrambled. That is why both steps can be repeated over
 * the same buffer without harm.
 */
#include "sound/vcd/VcdContainer.h"

#include "OggVorbisFixture.h"
#include "content/VcdWriter.h"
#include "content/WavWriter.h"
#include "sound/decoder/SoundDecoderOgg.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vk::sound::vcd {
namespace {

// The writer scrambles with the library's default tables, so descramblePayload called without
// settings can reverse it.
const content::VcdKeyTables& keys()
{
    static const content::VcdKeyTables tables { VcdSettings::defaults().table,
        VcdSettings::defaults().constant };
    return tables;
}

// A failed write is recorded without stopping the test, since a fatal assertion cannot be used in
// a function that returns a value; the caller then goes on with an empty file.
std::vector<std::uint8_t> write(std::span<const std::uint8_t> payload, const content::VcdLayout& layout)
{
    auto file = content::writeVcd(payload, layout, keys());
    EXPECT_TRUE(file);
    return file ? *file : std::vector<std::uint8_t> {};
}

// Bytes count up from 1 and wrap after 255, so in the short payloads here each byte differs from
// the others and a moved or altered one shows.
std::vector<std::uint8_t> counting(std::size_t n)
{
    std::vector<std::uint8_t> out(n);
    std::iota(out.begin(), out.end(), std::uint8_t { 1 });
    return out;
}

using Seed = std::array<std::uint8_t, 12>;

// An absent loopEnd or seed differs from a zero one: a loopEnd of 0 still produces a loop entry in
// the header.
content::VcdLayout makeLayout(std::optional<std::uint32_t> loopEnd, std::uint32_t loopStart,
    std::optional<Seed> seed, std::uint32_t padding = 0)
{
    content::VcdLayout layout;
    layout.loopEnd = loopEnd;
    layout.loopStart = loopStart;
    layout.seed = seed;
    layout.padding = padding;
    return layout;
}

constexpr Seed kSeed = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xaa, 0x55 };

TEST(VcdContainer, ConvertsTheHeaderAndReadsTheFirstLoopEntry)
{
    content::VcdLayout layout;
    layout.loopEnd = 441000;
    layout.loopStart = 22050;
    layout.loopThird = 7;
    // Its big-endian fields would read as loop end 9 and start 1, so the values checked below can
    // only come from the first entry.
    layout.extraEntries.push_back({ 1, { 0, 0, 0, 9, 0, 0, 0, 1 } }); // a second loop entry is not used
    auto file = write(counting(40), layout);
    ASSERT_TRUE(isHeaded(file.data(), static_cast<int>(file.size())));
    ASSERT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), 0);
    // The first byte becomes 0 on conversion. The second call below relies on this mark; without
    // it the fields would be swapped back.
    EXPECT_EQ(file[0], 0);
    VcdHeader header;
    ASSERT_TRUE(readHeader(file.data(), static_cast<int>(file.size()), header));
    EXPECT_EQ(header.version, 2);
    EXPECT_EQ(header.entryCount, 2);
    // 12 fixed bytes and two entries of 16 bytes each.
    EXPECT_EQ(header.headerSize, 12 + 32);
    EXPECT_TRUE(header.loops());
    EXPECT_EQ(header.loopEnd, 441000);
    EXPECT_EQ(header.loopStart, 22050);
    // Converting again changes nothing.
    const auto once = file;
    ASSERT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), 0);
    EXPECT_EQ(file, once);
}

TEST(VcdContainer, VersionOneReadsASixteenBitHeaderSize)
{
    content::VcdLayout layout;
    layout.version = 1;
    layout.padding = 52; // header size 64
    auto file = write(counting(16), layout);
    // With version 1 the size is in bytes 8 and 9 alone, so filling the next two must not change
    // the 64.
    file[10] = 0xff; // bytes 8..11 = 00 40 FF FF
    file[11] = 0xff;
    ASSERT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), 0);
    VcdHeader header;
    ASSERT_TRUE(readHeader(file.data(), static_cast<int>(file.size()), header));
    EXPECT_EQ(header.headerSize, 64);
    // Any other version reads 32 bits: the same bytes are far beyond the file.
    auto other = write(counting(16), makeLayout(std::nullopt, 0, std::nullopt, 52));
    other[10] = 0xff;
    other[11] = 0xff;
    // Bytes 8 to 11 now read 00 00 FF FF, a header size of 65535 in a file of 64 + 16 = 80 bytes.
    EXPECT_EQ(convertHeader(other.data(), static_cast<int>(other.size())), -1);
}

TEST(VcdContainer, ALoopEndOfZeroMeansNoLoop)
{
    // The start of 100 is a usable value, so the zero end alone decides that nothing loops.
    auto file = write(counting(8), makeLayout(0, 100, std::nullopt));
    ASSERT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), 0);
    VcdHeader header;
    ASSERT_TRUE(readHeader(file.data(), static_cast<int>(file.size()), header));
    EXPECT_TRUE(header.hasLoop);
    EXPECT_FALSE(header.loops());
}

TEST(VcdContainer, DescramblesOnceWithTheLastPartialBlockLeftAsItIs)
{
    const auto plain = counting(13);
    content::VcdLayout layout;
    layout.seed = kSeed;
    auto file = write(plain, layout);
    // One seed entry of 16 bytes follows the 12 fixed bytes, so the payload starts at 28.
    const int headerSize = 12 + 16;
    // The writer enciphered the first 8 bytes and left the last 5.
    EXPECT_FALSE(std::equal(plain.begin(), plain.begin() + 8, file.begin() + headerSize));
    EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), file.begin() + headerSize + 8));

    // Two objects over the same loaded bytes: the second finds nothing to do.
    for (int object = 0; object < 2; ++object) {
        ASSERT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), 0);
        ASSERT_EQ(descramblePayload(file.data(), static_cast<int>(file.size())), 0);
    }
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), file.begin() + headerSize));
    // The seed fills bytes 16 to 27, after the entry's 4-byte kind. Clearing it is what stops the
    // second pass from running the cipher over plain bytes and garbling them.
    EXPECT_TRUE(std::all_of(file.begin() + 16, file.begin() + 28, [](std::uint8_t b) { return b == 0; }));
}

TEST(VcdContainer, AZeroSeedLeavesThePayloadUnchanged)
{
    const auto plain = counting(64);
    auto file = write(plain, makeLayout(std::nullopt, 0, Seed {}));
    ASSERT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), 0);
    ASSERT_EQ(descramblePayload(file.data(), static_cast<int>(file.size())), 0);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), file.end() - 64));
}

TEST(VcdContainer, ScrambledOggPlaysAfterDescrambling)
{
    const auto pcm = vktest::sineWave(22050, 2, 44100);
    const auto ogg = vktest::encodeOggVorbis(pcm, 2, 44100);
    auto file = write(ogg, makeLayout(20000, 100, kSeed));
    const int size = static_cast<int>(file.size());
    ASSERT_EQ(convertHeader(file.data(), size), 0);
    VcdHeader header;
    ASSERT_TRUE(readHeader(file.data(), size, header));
    {
        decoder::SoundDecoderOgg still;
        // The header is already converted here, so the failure to open comes from the scrambled
        // payload and not from a wrong offset.
        EXPECT_LT(still.open(file.data() + header.headerSize, size - header.headerSize), 0);
    }
    ASSERT_EQ(descramblePayload(file.data(), size), 0);
    // With a loop entry and a seed entry the payload starts at 12 + 32 = 44; taking the offset
    // from the header keeps this right if the layout changes.
    EXPECT_TRUE(std::equal(ogg.begin(), ogg.end(), file.begin() + header.headerSize));
    decoder::SoundDecoderOgg decoder;
    EXPECT_EQ(decoder.open(file.data() + header.headerSize, size - header.headerSize), 1);
}

TEST(VcdContainer, OtherTablesGiveOtherBytes)
{
    const auto plain = counting(64);
    auto file = write(plain, makeLayout(std::nullopt, 0, kSeed));
    VcdSettings other = VcdSettings::defaults();
    // One flipped bit in the constants is enough to change the result.
    other.constant[0] ^= 1;
    ASSERT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), 0);
    // The call still answers 0: wrong tables are not detected, they just yield other bytes.
    ASSERT_EQ(descramblePayload(file.data(), static_cast<int>(file.size()), other), 0);
    EXPECT_FALSE(std::equal(plain.begin(), plain.end(), file.end() - 64));
}

TEST(VcdContainer, HeadersThatRunPastTheResourceAreRejectedUntouched)
{
    const auto good = write(counting(32), makeLayout(5, 0, kSeed));
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // The intact header takes 12 + 32 = 44 bytes and the file 76. The big-endian patches give 256
    // entries, which need 4096 bytes, then header sizes of 4096, of 20, which ends within the
    // first entry, and of 4, less than the 12 fixed bytes.
    const std::vector<Case> cases = {
        { "entry count beyond the resource", 6, { 0x01, 0x00 } },
        { "header size beyond the resource", 8, { 0x00, 0x00, 0x10, 0x00 } },
        { "header size inside the entries", 8, { 0x00, 0x00, 0x00, 0x14 } },
        { "header size below the fixed part", 8, { 0x00, 0x00, 0x00, 0x04 } },
    };
    for (const Case& c : cases) {
        auto file = good;
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(c.at));
        const auto before = file;
        EXPECT_EQ(convertHeader(file.data(), static_cast<int>(file.size())), -1) << c.name;
        // Checks must come before the first swap, or a refused file would be left half converted.
        EXPECT_EQ(file, before) << c.name;
    }
    auto cut = good;
    // One byte short of the fixed part, so none of the three functions may read the header fields.
    cut.resize(11);
    EXPECT_EQ(convertHeader(cut.data(), 11), -1);
    VcdHeader header;
    EXPECT_FALSE(readHeader(cut.data(), 11, header));
    EXPECT_EQ(descramblePayload(cut.data(), 11), -1);
}

TEST(VcdContainer, AnyDataStartingWithZeroIsTakenForAConvertedHeader)
{
    // Host order: version 3, one entry, header size 28, a kind-7 entry.
    std::vector<std::uint8_t> data(40, 0);
    // The low byte is set first, so these fields have the stated values only on a little-endian
    // host.
    data[4] = 3;
    data[6] = 1;
    data[8] = 28;
    data[12] = 7;
    ASSERT_TRUE(isHeaded(data.data(), static_cast<int>(data.size())));
    const auto before = data;
    // The leading 0 is taken as the mark of an earlier conversion, so the call succeeds and
    // changes nothing, even though no writer made these bytes.
    EXPECT_EQ(convertHeader(data.data(), static_cast<int>(data.size())), 0);
    EXPECT_EQ(data, before);
    VcdHeader header;
    ASSERT_TRUE(readHeader(data.data(), static_cast<int>(data.size()), header));
    EXPECT_EQ(header.version, 3);
    EXPECT_EQ(header.headerSize, 28);
    EXPECT_FALSE(header.hasLoop);

    const std::uint8_t riff[] = { 'R', 'I', 'F', 'F' };
    EXPECT_FALSE(isHeaded(riff, 4));
    EXPECT_FALSE(isHeaded(riff, 0));
}

} // namespace
} // namespace vk::sound::vcd
