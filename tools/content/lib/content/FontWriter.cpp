/*
 * Builds TrueType files in memory, with each number stored high byte first. The glyph functions
 * turn points or component numbers into glyph records; tinyFont packs such records into seven
 * tables behind a directory, and collectionOf puts a collection header in front of a finished
 * font. Nothing is kept between calls. The put helpers append, while the set and get helpers work
 * on bytes that must already exist.
 */
#include "content/FontWriter.h"

#include <cstring>
#include <utility>

namespace content {

using std::int16_t;
using std::size_t;
using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

namespace {

// Writes just the low 16 bits of the value; a negative number goes in as its uint16_t form, so
// -200 becomes 0xFF38, the bytes FF 38.
void put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
void put32(Bytes& out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}
void set16(Bytes& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}
void set32(Bytes& out, size_t at, uint32_t value)
{
    set16(out, at, value >> 16);
    set16(out, at + 2, value & 0xFFFF);
}
uint16_t get16(const Bytes& in, size_t at)
{
    return static_cast<uint16_t>(in[at] << 8 | in[at + 1]);
}
uint32_t get32(const Bytes& in, size_t at)
{
    return uint32_t { get16(in, at) } << 16 | get16(in, at + 2);
}

} // namespace

// A "ttcf" collection holding `faces` copies of the same single font (all
// pointing at one copy of the tables).
Bytes collectionOf(const Bytes& font, uint32_t faces, uint32_t version)
{
    // Tag, version and face count take 12 bytes, then each face has a 4-byte offset: two faces
    // give 20.
    const uint32_t header = 12 + 4 * faces;
    Bytes out { 't', 't', 'c', 'f' };
    put32(out, version);
    put32(out, faces);
    for (uint32_t i = 0; i < faces; ++i) {
        put32(out, header);
    }
    // Table offsets count from the start of the file, so behind a 20-byte header a table at 124
    // must move to 144. The font must hold its full directory, as the loop patches the 16-byte
    // records from byte 12 on.
    Bytes moved = font;
    const uint16_t tables = get16(moved, 4);
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = 12 + 16 * i;
        set32(moved, entry + 8, get32(moved, entry + 8) + header);
    }
    out.insert(out.end(), moved.begin(), moved.end());
    return out;
}

// A simple glyph: contours of points, written without repeats or short forms.
Bytes simpleGlyph(
    const std::vector<std::vector<Point>>& contours, int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax)
{
    Bytes out;
    put16(out, static_cast<uint16_t>(contours.size()));
    for (const int16_t value : { xMin, yMin, xMax, yMax }) {
        put16(out, static_cast<uint16_t>(value));
    }
    uint32_t last = 0;
    std::vector<Point> points;
    for (const auto& contour : contours) {
        points.insert(points.end(), contour.begin(), contour.end());
        // The format wants the index of each contour's last point in the joined list: two contours
        // of four points give 3 and 7.
        last = static_cast<uint32_t>(points.size()) - 1;
        put16(out, last);
    }
    put16(out, 0); // no instructions
    for (const Point& point : points) {
        // Bit 0 marks an on-curve point. The other bits stay clear, so each coordinate below must
        // take a full 16-bit difference.
        out.push_back(point.onCurve ? 1 : 0);
    }
    // All x differences come before the y ones, the first counted from 0: x values 100, 100, 300,
    // 300 are written as 100, 0, 200, 0.
    int16_t x = 0;
    for (const Point& point : points) {
        put16(out, static_cast<uint16_t>(point.x - x));
        x = point.x;
    }
    int16_t y = 0;
    for (const Point& point : points) {
        put16(out, static_cast<uint16_t>(point.y - y));
        y = point.y;
    }
    return out;
}

// A square of `size` font units with its lower-left corner at (x, y).
Bytes squareGlyph(int16_t x, int16_t y, int16_t size)
{
    const int16_t x1 = static_cast<int16_t>(x + size);
    const int16_t y1 = static_cast<int16_t>(y + size);
    // Going up the left side first makes the contour run clockwise, the direction TrueType fills.
    return simpleGlyph({ { { x, y }, { x, y1 }, { x1, y1 }, { x1, y } } }, x, y, x1, y1);
}

// One composite record: the component at an offset, with "more" set as asked.
Bytes compositeGlyph(const std::vector<uint16_t>& components, int16_t dx, int16_t dy)
{
    Bytes out;
    put16(out, 0xFFFF); // -1 contours
    for (int i = 0; i < 4; ++i) {
        put16(out, 0);
    }
    for (size_t i = 0; i < components.size(); ++i) {
        const bool more = i + 1 < components.size();
        put16(out, 0x0003 | (more ? 0x0020 : 0)); // word args, xy values
        put16(out, components[i]);
        put16(out, static_cast<uint16_t>(dx));
        put16(out, static_cast<uint16_t>(dy));
    }
    return out;
}

// A TrueType font of the given glyphs (glyph 0 first). Code points from
// `firstCodePoint` on map to glyphs 1, 2, ... in order. 1000 units per em,
// ascent 800, descent -200, every advance 500.
Bytes tinyFont(const std::vector<Bytes>& glyphs, uint16_t firstCodePoint)
{
    const auto count = static_cast<uint16_t>(glyphs.size());
    Bytes glyf;
    Bytes loca;
    for (const Bytes& glyph : glyphs) {
        put32(loca, static_cast<uint32_t>(glyf.size()));
        glyf.insert(glyf.end(), glyph.begin(), glyph.end());
        // A glyph's length is the difference of two loca offsets, padding included: a 34-byte
        // square glyph fills 36 bytes.
        while (glyf.size() % 4 != 0) {
            glyf.push_back(0);
        }
    }
    // One offset more than there are glyphs gives the last glyph an end too.
    put32(loca, static_cast<uint32_t>(glyf.size()));

    Bytes cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3); // Microsoft
    put16(cmap, 1); // Unicode BMP
    put32(cmap, 12);
    // Format 4 with one mapped segment and the closing 0xFFFF segment.
    const uint16_t last = static_cast<uint16_t>(firstCodePoint + (count > 1 ? count - 2 : 0));
    put16(cmap, 4);
    put16(cmap, 16 + 8 * 2);
    put16(cmap, 0);
    put16(cmap, 4); // segCountX2
    put16(cmap, 4); // searchRange
    put16(cmap, 1); // entrySelector
    put16(cmap, 0); // rangeShift
    put16(cmap, last);
    put16(cmap, 0xFFFF);
    put16(cmap, 0);
    put16(cmap, firstCodePoint);
    put16(cmap, 0xFFFF);
    // The delta is added to a code modulo 65536 to give the glyph: from 'A' (65) it is -64, so 65
    // maps to 1 and 66 to 2. The closing segment's delta of 1 turns 0xFFFF into glyph 0.
    put16(cmap, static_cast<uint16_t>(1 - firstCodePoint));
    put16(cmap, 1);
    put16(cmap, 0);
    put16(cmap, 0);

    Bytes head(54, 0);
    set32(head, 0, 0x10000);
    set32(head, 12, 0x5F0F3CF5);
    set16(head, 18, 1000);
    set16(head, 50, 1); // long loca
    Bytes hhea(36, 0);
    set32(hhea, 0, 0x10000);
    set16(hhea, 4, 800);
    set16(hhea, 6, static_cast<uint16_t>(-200));
    set16(hhea, 8, 90);
    set16(hhea, 34, count);
    Bytes hmtx;
    for (uint16_t i = 0; i < count; ++i) {
        put16(hmtx, 500);
        put16(hmtx, 0);
    }
    Bytes maxp;
    put32(maxp, 0x5000);
    put16(maxp, count);

    // Readers may search the directory by tag, so the entries stay in ascending tag order.
    const std::vector<std::pair<const char*, const Bytes*>> tables = { { "cmap", &cmap }, { "glyf", &glyf },
        { "head", &head }, { "hhea", &hhea }, { "hmtx", &hmtx }, { "loca", &loca }, { "maxp", &maxp } };
    Bytes out;
    put32(out, 0x10000);
    put16(out, static_cast<uint16_t>(tables.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
    for (const auto& [tag, table] : tables) {
        out.insert(out.end(), tag, tag + 4);
        put32(out, 0);
        put32(out, offset);
        put32(out, static_cast<uint32_t>(table->size()));
        // Rounds up to 4 just as the padding loop below does, so offsets and data stay in step:
        // head with its 54 bytes moves the next offset by 56.
        offset += static_cast<uint32_t>((table->size() + 3) / 4 * 4);
    }
    for (const auto& entry : tables) {
        out.insert(out.end(), entry.second->begin(), entry.second->end());
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
    return out;
}

} // namespace content
