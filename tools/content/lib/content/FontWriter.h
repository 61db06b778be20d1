#pragma once

// Writes TrueType font bytes: a tiny single font of glyph outlines given as
// points (glyph 0 first, code points from a first one mapped in order), and a
// "ttcf" collection wrapped around a font. The text tests write hostile
// structures with it; the content compiler uses the collection form only.

#include <cstdint>
#include <vector>

namespace content {

using Bytes = std::vector<std::uint8_t>;

struct Point {
    std::int16_t x;
    std::int16_t y;
    bool onCurve = true;
};

// A "ttcf" collection holding `faces` copies of the same single font (all
// pointing at one copy of the tables).
Bytes collectionOf(const Bytes& font, std::uint32_t faces, std::uint32_t version = 0x10000);

// A simple glyph: contours of points, written without repeats or short forms.
Bytes simpleGlyph(const std::vector<std::vector<Point>>& contours, std::int16_t xMin, std::int16_t yMin,
    std::int16_t xMax, std::int16_t yMax);

// A square of `size` font units with its lower-left corner at (x, y).
Bytes squareGlyph(std::int16_t x, std::int16_t y, std::int16_t size);

// One composite record per component at an offset, "more" set on all but the last.
Bytes compositeGlyph(const std::vector<std::uint16_t>& components, std::int16_t dx = 0, std::int16_t dy = 0);

// A TrueType font of the given glyphs (glyph 0 first). Code points from
// `firstCodePoint` on map to glyphs 1, 2, ... in order. 1000 units per em,
// ascent 800, descent -200, every advance 500.
Bytes tinyFont(const std::vector<Bytes>& glyphs, std::uint16_t firstCodePoint = 'A');

} // namespace content
