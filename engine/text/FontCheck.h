#pragma once
// The bounds check that stands between font files and stb_truetype. The
// library trusts every offset and count in a font and reads wherever they
// point; these functions walk the same structures first, within the file's
// bytes, so that a face is only handed to the library when every read it will
// make for the engine stays inside them.
//
// Checked: the collection header and its offset table; the table directory;
// the tables the library reads (cmap, head, hhea, hmtx, maxp, loca, glyf) and
// their minimum sizes; the character map the library picks, including its
// binary-search fields and glyph-array offsets; every glyph's outline as the
// library parses it (flags, coordinates, contour starts, composite records,
// nesting depth, cycles, vertex counts and coordinate range after the
// component transforms). Not read at all: faces with CFF outlines (the
// library bounds those by a fixed 512 MiB, not by the table), kerning and
// every other table.

#include "engine/text/StbTrueType.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zek::text {

// Where each face of a font file starts: {0} for a single font (the library's
// signature test on the first four bytes); one offset per face of a "ttcf"
// collection of version 0x10000 or 0x20000 whose face count is at least 1 and
// whose offset table lies inside the file; empty otherwise.
std::vector<uint32_t> findFaceOffsets(std::span<const uint8_t> bytes);

// What the check learnt of one face.
struct CheckedFace {
    // Glyph indices the library may be asked about are 0 to glyphCount - 1.
    uint32_t glyphCount = 0;
    // Per glyph: 1 when its outline may be measured and rasterised.
    std::vector<uint8_t> drawable;
    // From the horizontal header ('hhea'), offsets 4, 6 and 8.
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t lineGap = 0;
};

// Checks the face that starts at `offset` and, when it passes, initialises
// `info` over `bytes` (read in place, not copied). Empty when the face cannot
// be read safely, has no character map the library reads, or has no height
// (ascent not above descent).
std::optional<CheckedFace> checkFace(std::span<const uint8_t> bytes, uint32_t offset, stbtt_fontinfo& info);

} // namespace zek::text
