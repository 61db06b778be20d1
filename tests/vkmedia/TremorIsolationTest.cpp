// vkmedia decodes Vorbis with Tremor; other libraries of the game load
// libvorbis and libvorbisfile, which export the same names with other
// layouts. This test process has both loaded: it checks that the shared
// library neither exports nor imports any of those names, and that decoding
// through vkmedia and through libvorbisfile side by side gives the same sound.

#include "sound/decoder/SoundDecoderOgg.h"

#include "OggVorbisFixture.h"

#include <vorbis/vorbisfile.h>

#include <dlfcn.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// What one ELF file shows the dynamic linker: the names in its dynamic symbol table, and the
// libraries it asks for by DT_NEEDED. ok stays false when the file can't be read, isn't ELF or
// yields no symbol, so empty lists can't pass for a library without Vorbis names.
struct DynamicSymbols {
    std::vector<std::string> names;
    std::vector<std::string> needed;
    bool ok = false;
};

// Copies a T out of the file image, or returns false if it would run past the end. The offset is
// compared first and then subtracted, since offset + sizeof(T) could wrap for a huge offset read
// from the file.
template<typename T> bool readAt(const std::vector<char>& file, std::uint64_t offset, T& out)
{
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// Here at counts from the start of the string table. The length is capped at the rest of the
// table, so a name without a terminator ends there.
std::string stringAt(const std::vector<char>& file, std::uint64_t table, std::uint64_t size, std::uint64_t at)
{
    if (at >= size || table + size > file.size())
        return {};
    const char* start = file.data() + table + at;
    return std::string(start, strnlen(start, size - at));
}

DynamicSymbols readDynamicSymbols(const char* path)
{
    DynamicSymbols out;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return out;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (int i = 0; i < header.e_shnum; ++i)
        if (!readAt(file, header.e_shoff + std::uint64_t(i) * header.e_shentsize, sections[i]))
            return out;
    for (const Elf64_Shdr& section : sections) {
        // For both section types read below, sh_link is the index of the string table that holds
        // their names.
        if (section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (section.sh_type == SHT_DYNSYM) {
            // A partial entry at the end is ignored: with 24-byte symbols, a section of 50 bytes
            // gives entries at 0 and 24. Defined and undefined symbols are both kept, which is how
            // the test covers exports and imports at once.
            for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
                Elf64_Sym symbol;
                if (readAt(file, section.sh_offset + at, symbol))
                    out.names.push_back(stringAt(file, strings.sh_offset, strings.sh_size, symbol.st_name));
            }
        } else if (section.sh_type == SHT_DYNAMIC) {
            for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
                Elf64_Dyn entry;
                if (readAt(file, section.sh_offset + at, entry) && entry.d_tag == DT_NEEDED)
                    out.needed.push_back(
                        stringAt(file, strings.sh_offset, strings.sh_size, entry.d_un.d_val));
            }
        }
    }
    out.ok = !out.names.empty();
    return out;
}

bool startsWith(const std::string& s, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so "ov_read" matches "ov_"
    // but "my_ov_read" does not.
    return s.rfind(prefix, 0) == 0;
}

TEST(TremorIsolation, SharedLibraryCarriesNoVorbisNames)
{
    const DynamicSymbols symbols = readDynamicSymbols(VKMEDIA_SHARED_LIBRARY);
    ASSERT_TRUE(symbols.ok) << VKMEDIA_SHARED_LIBRARY;
    for (const std::string& name : symbols.names) {
        EXPECT_FALSE(startsWith(name, "ov_") || startsWith(name, "vorbis_") || startsWith(name, "_vorbis")
            || startsWith(name, "vk_tremor_") || startsWith(name, "mdct_"))
            << name;
    }
    for (const std::string& library : symbols.needed)
        EXPECT_EQ(library.find("vorbis"), std::string::npos) << library;
    // It loads into a process that already holds libvorbis and libvorbisfile.
    void* handle = dlopen(VKMEDIA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    // Neither it nor anything it needs answers for the shared names.
    EXPECT_EQ(dlsym(handle, "ov_read"), nullptr);
    EXPECT_EQ(dlsym(handle, "vorbis_synthesis"), nullptr);
    EXPECT_EQ(dlsym(handle, "vk_tremor_ov_read"), nullptr);
    // The process itself does have ov_read, so the null results above say something about the
    // handle.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "ov_read"), nullptr);
    dlclose(handle);
}

std::vector<std::int16_t> decodeWithLibvorbisfile(const std::vector<std::uint8_t>& ogg)
{
    struct Source {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } source { &ogg };
    // With no seek function libvorbisfile reads the source as a plain stream, and with no close
    // function ov_clear leaves it alone.
    ov_callbacks callbacks {};
    callbacks.read_func = [](void* out, std::size_t size, std::size_t count, void* s) -> std::size_t {
        auto* src = static_cast<Source*>(s);
        // Near the end the read is cut short: asked for 8500 bytes with 100 left, it copies 100.
        // The next call returns 0, which means end of data.
        const std::size_t n = std::min(size * count, src->bytes->size() - src->at);
        std::memcpy(out, src->bytes->data() + src->at, n);
        src->at += n;
        return n;
    };
    OggVorbis_File file;
    std::vector<std::int16_t> out;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return out;
    char buffer[8192];
    int section = 0;
    long n;
    // Asks for little-endian, 2-byte, signed samples. The result is in bytes, so 4096 of them are
    // 2048 samples. Zero ends the stream and a negative value is an error; both stop the loop, and
    // the caller's size check catches a short result.
    while ((n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        out.insert(out.end(), samples, samples + n / 2);
    }
    ov_clear(&file);
    return out;
}

TEST(TremorIsolation, TremorAndLibvorbisfileDecodeSideBySide)
{
    Dl_info where {};
    // Finds which loaded file supplies the symbol, so that the reference is known to come from the
    // real libvorbis.
    ASSERT_TRUE(dladdr(dlsym(RTLD_DEFAULT, "vorbis_info_init"), &where));
    EXPECT_NE(std::string(where.dli_fname).find("libvorbis"), std::string::npos) << where.dli_fname;

    const auto pcm = vktest::sineWave(44100, 2, 44100);
    const auto ogg = vktest::encodeOggVorbis(pcm, 2, 44100);
    const auto reference = decodeWithLibvorbisfile(ogg);
    // Also fails if the reference decoder could not open the stream, as it then returns nothing.
    ASSERT_EQ(reference.size(), pcm.size());

    vk::sound::decoder::SoundDecoderOgg decoder;
    ASSERT_EQ(decoder.open(ogg.data(), static_cast<int>(ogg.size())), 1);
    std::vector<std::int16_t> ours;
    vk::sound::decoder::SoundBlock block;
    while (decoder.decode(block) > 0)
        ours.insert(ours.end(), block.buffer->samples(), block.buffer->samples() + block.sampleCount);
    // The loop below indexes both vectors by one counter, so their sizes must agree first.
    ASSERT_EQ(ours.size(), reference.size());
    // Integer and float decoders differ in the last bits only.
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(ours[i] - reference[i]));
    // 16 steps are about 0.05% of the 16-bit full scale of 32768.
    EXPECT_LE(worst, 16);
}

} // namespace
