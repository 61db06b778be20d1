/*
 * Turns a face that passed checkFace into glyph look-ups, boxes, coverage and whole lines of white
 * text. The constructor takes over the check's results, and the members test glyph indices and
 * scales against them before calling the library. render works in two passes: the first maps code
 * points to glyphs, records their placements and grows the line's box; the second rasterises those
 * placements into a coverage bitmap sized from that box. Both passes must use the same scale, or
 * the recorded boxes would not match the outlines drawn.
 */
#include "engine/text/FontFace.h"

#include "engine/render/BitmapOps.h"
#include "engine/text/FontCheck.h"
#include "engine/text/TextStyle.h"
#include "engine/util/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zek::text {

namespace {

// Keeps the library's float-to-int conversions of pixel boxes in range.
constexpr float kMaxScale = 65536.0f;

// Only the magnitude is limited, so a negative scale passes; NaN and infinity do not.
bool usableScale(float scale)
{
    return std::isfinite(scale) && std::abs(scale) <= kMaxScale;
}

// One glyph placed on the line.
struct PlacedGlyph {
    int32_t glyph;
    // Top-left corner of the glyph's box relative to the pen origin, before margins; either value
    // can be negative.
    int64_t x;
    int64_t y;
    int32_t width;
    int32_t height;
};

} // namespace

std::shared_ptr<FontFace> FontFace::create(
    std::span<const uint8_t> bytes, uint32_t offset, std::shared_ptr<const void> owner)
{
    stbtt_fontinfo info {};
    const std::optional<CheckedFace> checked = checkFace(bytes, offset, info);
    if (!checked) {
        return {};
    }
    return std::make_shared<FontFace>(Made {}, info, *checked, std::move(owner));
}

FontFace::FontFace(
    Made, const stbtt_fontinfo& info, const CheckedFace& checked, std::shared_ptr<const void> owner)
    : m_owner(std::move(owner))
    , m_info(info)
    , m_glyphCount(checked.glyphCount)
    , m_drawable(checked.drawable)
    , m_ascent(checked.ascent)
    , m_descent(checked.descent)
    , m_lineGap(checked.lineGap)
{
}

FontFace::~FontFace() = default;

// Descent is normally negative, so the difference is the full height: ascent 1500 and descent -500
// at 32 pixels give 32 / 2000 = 0.016.
float FontFace::scaleForPixelHeight(float pixels) const
{
    // The check made sure the face has a height.
    return pixels / static_cast<float>(m_ascent - m_descent);
}

int32_t FontFace::findGlyph(uint32_t codePoint) const
{
    // The library takes an int, and a larger value would turn negative in the cast below.
    if (codePoint > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    const int glyph = stbtt_FindGlyphIndex(&m_info, static_cast<int>(codePoint));
    return glyph >= 0 && static_cast<uint32_t>(glyph) < m_glyphCount ? glyph : 0;
}

int32_t FontFace::advanceWidth(int32_t glyph) const
{
    if (glyph < 0 || static_cast<uint32_t>(glyph) >= m_glyphCount) {
        glyph = 0;
    }
    int advance = 0;
    // The left side bearing is not asked for: its index is not bounded by the library.
    stbtt_GetGlyphHMetrics(&m_info, glyph, &advance, nullptr);
    return advance;
}

bool FontFace::isDrawable(int32_t glyph) const
{
    // The range tests must come first, because they guard the index into m_drawable.
    return glyph >= 0 && static_cast<uint32_t>(glyph) < m_glyphCount && m_drawable[glyph] != 0;
}

GlyphBox FontFace::glyphBox(int32_t glyph, float scaleX, float scaleY) const
{
    GlyphBox box;
    if (!isDrawable(glyph) || !usableScale(scaleX) || !usableScale(scaleY)) {
        return box;
    }
    stbtt_GetGlyphBitmapBox(&m_info, glyph, scaleX, scaleY, &box.x0, &box.y0, &box.x1, &box.y1);
    return box;
}

bool FontFace::rasterize(render::CoverageBitmap& target, int32_t x, int32_t y, int32_t width, int32_t height,
    float scaleX, float scaleY, int32_t glyph) const
{
    // The extent is subtracted from the target's size rather than added to x or y, which could
    // overflow. In a target 100 wide, a width of 30 allows x up to 70.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > target.width() - width
        || y > target.height() - height || !isDrawable(glyph) || !usableScale(scaleX)
        || !usableScale(scaleY)) {
        return false;
    }
    // The stride is the target's width, not the glyph's, so that successive glyph rows land on
    // successive target rows.
    stbtt_MakeGlyphBitmap(&m_info, &target.at(x, y), width, height, target.width(), scaleX, scaleY, glyph);
    return true;
}

std::shared_ptr<render::Bitmap> FontFace::render(const TextStyle& style, std::string_view text)
{
    // Size 0 is accepted: the scale becomes 0, every box and advance is empty, and only the
    // margins remain.
    if (style.size < 0 || style.size > render::maxDecodedEdge || style.marginX < 0 || style.marginY < 0) {
        return {};
    }
    const float scale = scaleForPixelHeight(static_cast<float>(style.size));

    // The box starts at the pen origin, so it always holds it.
    int64_t penX = 0;
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    bool tooWide = false;
    std::vector<PlacedGlyph> placed;
    placed.reserve(text.size());
    util::forEachCodePoint(text, [&](uint32_t codePoint) {
        // The callback cannot end the iteration, so the remaining code points are skipped one by
        // one.
        if (tooWide) {
            return;
        }
        const int32_t glyph = findGlyph(codePoint);
        const GlyphBox box = glyphBox(glyph, scale, scale);
        // A blank glyph's zero box still stretches the line to its pen position, but the last
        // glyph's advance adds no width.
        left = std::min(left, penX + box.x0);
        top = std::min<int64_t>(top, box.y0);
        right = std::max(right, penX + box.x1);
        bottom = std::max<int64_t>(bottom, box.y1);
        placed.push_back({ glyph, penX + box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0 });
        // Rounding up keeps the pen on whole pixels, so a box needs no sub-pixel shift: 1030 units
        // at scale 0.016 are 16.48 and advance 17.
        penX += static_cast<int64_t>(std::ceil(static_cast<float>(advanceWidth(glyph)) * scale));
        // The pen is tested too, because this glyph's advance is not yet part of the box.
        tooWide = right - left > render::maxDecodedEdge || std::abs(penX) > render::maxDecodedEdge;
    });

    const int64_t width = right - left + 2 * int64_t { style.marginX };
    const int64_t height = bottom - top + 2 * int64_t { style.marginY };
    // The edge tests run before the product, which therefore cannot overflow.
    if (tooWide || width > render::maxDecodedEdge || height > render::maxDecodedEdge
        || static_cast<uint64_t>(width * height) > render::maxDecodedPixels) {
        return {};
    }

    render::CoverageBitmap coverage(static_cast<int32_t>(width), static_cast<int32_t>(height));
    // Glyphs write only inside their own boxes, so the gaps and margins must start at 0.
    std::fill_n(coverage.pixels(), coverage.pixelCount(), uint8_t { 0 });
    for (const PlacedGlyph& glyph : placed) {
        // Subtracting left and top moves the box's corner to the margin: with left -2 and marginX
        // 1, a glyph at -2 lands in column 1.
        rasterize(coverage, static_cast<int32_t>(style.marginX - left + glyph.x),
            static_cast<int32_t>(style.marginY - top + glyph.y), glyph.width, glyph.height, scale, scale,
            glyph.glyph);
    }

    std::shared_ptr<render::Bitmap> bitmap = render::makeBitmap(coverage.size());
    const uint8_t* source = coverage.pixels();
    render::Pixel* out = bitmap->pixels();
    for (size_t i = 0; i < coverage.pixelCount(); ++i) {
        out[i] = source[i] != 0 ? render::Pixel { 255, 255, 255, source[i] } : render::Pixel {};
    }
    return bitmap;
}

} // namespace zek::text
