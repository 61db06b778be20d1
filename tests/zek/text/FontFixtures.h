#pragma once
// Font bytes for the text tests: DejaVu from Debian's fonts-dejavu-core, a
// collection wrapped around it, and a tiny TrueType font built from glyph
// outlines given as points (both written by the content toolkit's font
// writer), so that each hostile structure is written out where the test
// states it.

#include "content/FontWriter.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zektest {

using Bytes = std::vector<uint8_t>;

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
inline void put32(Bytes& out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}
inline void set16(Bytes& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}
inline void set32(Bytes& out, size_t at, uint32_t value)
{
    set16(out, at, value >> 16);
    set16(out, at + 2, value & 0xFFFF);
}
inline uint16_t get16(const Bytes& in, size_t at)
{
    return static_cast<uint16_t>(in[at] << 8 | in[at + 1]);
}
inline uint32_t get32(const Bytes& in, size_t at)
{
    return uint32_t { get16(in, at) } << 16 | get16(in, at + 2);
}

// Offset of a table's directory entry in a single font; 0 when absent.
inline size_t tableEntry(const Bytes& font, const char* tag, size_t face = 0)
{
    const uint16_t count = get16(font, face + 4);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = face + 12 + 16 * i;
        if (std::memcmp(font.data() + entry, tag, 4) == 0) {
            return entry;
        }
    }
    return 0;
}
inline uint32_t tableOffset(const Bytes& font, const char* tag)
{
    return get32(font, tableEntry(font, tag) + 8);
}

// The font writers moved to the content toolkit; the tests name them as before.
using content::collectionOf;
using content::compositeGlyph;
using content::Point;
using content::simpleGlyph;
using content::squareGlyph;
using content::tinyFont;

} // namespace zektest
