#pragma once
// One face of a TrueType font file, read in place and rasterised with
// stb_truetype (the font resource's faces: `FontResource::Font`).
//
// A face is made only when FontCheck passed it, and every call into the
// library goes through the members below, which hand it only glyph indices
// inside the face and outlines the check passed; a glyph that failed the check
// measures and draws as an empty glyph (its advance still counts). After
// construction a face is read-only and may be used from any thread.
//
// The face does not copy the file's bytes; it keeps their owner alive, so a
// face handed out stays valid after its resource is gone.

#include "engine/render/Bitmap.h"
#include "engine/text/Font.h"
#include "engine/text/StbTrueType.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zek::text {

struct CheckedFace;

// A glyph's pixel box at a scale; y grows downwards, so y0 is negative above
// the baseline.
struct GlyphBox {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

class FontFace : public Font {
    struct Made { };

public:
    // The face that starts at `offset` of `bytes`; empty when it fails the
    // check. `owner` keeps the bytes alive (empty when the caller does).
    static std::shared_ptr<FontFace> create(
        std::span<const uint8_t> bytes, uint32_t offset, std::shared_ptr<const void> owner = {});

    FontFace(Made, const stbtt_fontinfo& info, const CheckedFace& checked, std::shared_ptr<const void> owner);
    ~FontFace() override;

    // One line, pen from (0, 0), no kerning, `marginX` and `marginY` empty
    // pixels around the glyphs' box, which always holds the pen origin. Empty
    // for a size outside 0 to 8192, a negative margin, or a bitmap larger
    // than the engine decodes.
    std::shared_ptr<render::Bitmap> render(const TextStyle& style, std::string_view text) override;

    int32_t ascent() const { return m_ascent; }
    int32_t descent() const { return m_descent; }
    int32_t lineGap() const { return m_lineGap; }
    uint32_t glyphCount() const { return m_glyphCount; }

    // pixels / (ascent - descent): the scale at which the face is that tall.
    float scaleForPixelHeight(float pixels) const;
    // The glyph for a code point; 0 (the missing glyph) when the face maps it
    // to nothing or to an index outside its glyphs.
    int32_t findGlyph(uint32_t codePoint) const;
    // Horizontal advance in font units; glyphs beyond the metrics table use
    // its last entry.
    int32_t advanceWidth(int32_t glyph) const;
    // The glyph's box at that scale, no sub-pixel shift; all 0 for an empty or
    // unchecked glyph, or a scale that is not finite or above 65536.
    GlyphBox glyphBox(int32_t glyph, float scaleX, float scaleY) const;
    // Rasterises the glyph into `target` with its box's top-left corner at
    // (x, y), clipped to `width` x `height`. False, drawing nothing, when that
    // extent is empty or leaves the target, or the glyph cannot be drawn.
    bool rasterize(render::CoverageBitmap& target, int32_t x, int32_t y, int32_t width, int32_t height,
        float scaleX, float scaleY, int32_t glyph) const;

private:
    bool isDrawable(int32_t glyph) const;

    std::shared_ptr<const void> m_owner; // of the bytes m_info reads
    stbtt_fontinfo m_info;
    uint32_t m_glyphCount;
    std::vector<uint8_t> m_drawable; // per glyph, from the check
    int32_t m_ascent;
    int32_t m_descent;
    int32_t m_lineGap;
};

} // namespace zek::text
