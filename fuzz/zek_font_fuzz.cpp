// Feeds fonts to the face check and then to the rasteriser through the face:
// either the bytes as they come, or a tiny TrueType font (simple and
// composite glyphs, a format 4 map, inside a collection) with the input's
// patches written over it, which reaches the glyph and map structures far
// sooner than raw bytes do.

#include "tests/zek/text/FontFixtures.h"

#include "engine/render/Bitmap.h"
#include "engine/text/FontCheck.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextStyle.h"

#include <cstddef>
#include <cstdint>

namespace {

const zektest::Bytes& baseFont()
{
    using namespace zektest;
    static const Bytes font = collectionOf(
        tinyFont({ squareGlyph(0, 0, 400), squareGlyph(-50, -100, 600),
            simpleGlyph({ { { 0, 0 }, { 100, 300, false }, { 200, 0 } }, { { 50, 50, false }, { 60, 60 } } },
                0, 0, 200, 300),
            compositeGlyph({ 1, 2 }, 30, -20), compositeGlyph({ 3, 1 }) }),
        1);
    return font;
}

void exercise(const zektest::Bytes& bytes, const uint8_t* hints, size_t hintCount)
{
    for (const uint32_t offset : zek::text::findFaceOffsets(bytes)) {
        const auto face = zek::text::FontFace::create(bytes, offset);
        if (!face) {
            continue;
        }
        face->render({ 0, 24, 1, 1 },
            "AB\xC3\xA9"
            "CDE\xEF\xBF\xBD");
        for (size_t i = 0; i < hintCount && i < 8; ++i) {
            face->findGlyph(uint32_t { hints[i] } << (i % 3 * 8));
        }
        const float scale = face->scaleForPixelHeight(40.0f);
        for (int32_t glyph = 0; glyph < static_cast<int32_t>(face->glyphCount()) && glyph < 16; ++glyph) {
            const zek::text::GlyphBox box = face->glyphBox(glyph, scale, scale);
            const int32_t width = box.x1 - box.x0;
            const int32_t height = box.y1 - box.y0;
            if (width > 0 && height > 0 && width <= 512 && height <= 512) {
                zek::render::CoverageBitmap target(width, height);
                face->rasterize(target, 0, 0, width, height, scale, scale, glyph);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        const zektest::Bytes bytes(data + 1, data + size);
        exercise(bytes, data, size);
        return 0;
    }
    // Patches: (offset high, offset low, value) triples over the tiny font.
    zektest::Bytes font = baseFont();
    for (size_t at = 1; at + 3 <= size; at += 3) {
        const size_t offset = (size_t { data[at] } << 8 | data[at + 1]) % font.size();
        font[offset] = data[at + 2];
    }
    exercise(font, data, size);
    return 0;
}
