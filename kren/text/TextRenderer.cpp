/*
 * Turns a marked-up string into a bitmap in two passes. The first walks the text, moving a pen and
 * recording each glyph's box while the extents grow; the second allocates a bitmap from those
 * extents plus the margins and draws the recorded glyphs into it. Both passes share the member
 * state, which renderStyled resets first, so one renderer can't serve two renders at once. Sizes
 * are checked along the way, and a text that grows too large ends the layout early with an empty
 * result.
 */
#include "kren/text/TextRenderer.h"

#include "engine/render/BitmapOps.h"
#include "engine/util/Utf8.h"
#include "kren/text/Markup.h"
#include "kren/text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace kren::text {

namespace {

constexpr float kTagScale = 0.7f;
constexpr int64_t kMaxEdge = zek::render::maxDecodedEdge;

// Rejects table values before they reach the layout: a negative margin would shrink the bitmap
// below its glyphs, and a huge outline would run that many passes.
bool usableStyle(const TextStyle& style)
{
    return style.size >= 0 && style.size <= kMaxEdge && style.outline >= 0
        && style.outline <= TextRenderer::maxOutline && style.underline >= 0
        && style.underline <= TextRenderer::maxUnderline && style.marginX >= 0 && style.marginY >= 0;
}

// The vertical scale a line break divides by; a table value that is not a
// positive number counts as 1.
double lineScale(float yscale)
{
    return std::isfinite(yscale) && yscale > 0.0f ? yscale : 1.0;
}

} // namespace

TextRenderer::TextRenderer(TextManager* manager)
    : zek::text::TextRenderer(manager)
    , m_textManager(manager)
{
}

TextRenderer::~TextRenderer() = default;

std::shared_ptr<zek::render::Bitmap> TextRenderer::render(
    const zek::text::TextStyle& style, std::string_view text)
{
    const std::shared_ptr<TextStyle> own = m_textManager ? m_textManager->getStyle(style.id) : nullptr;
    if (!own) {
        return {};
    }
    return renderStyled(*own, text);
}

std::shared_ptr<zek::render::Bitmap> TextRenderer::renderStyled(const TextStyle& style, std::string_view text)
{
    // The reset comes before every check, so a render that fails early doesn't leave the previous
    // text's glyphs and extents to be read.
    m_style = style;
    m_face.reset();
    m_glyphs.clear();
    m_penX = m_penY = m_minX = m_minY = m_maxX = m_maxY = 0;
    m_tooLarge = false;
    if (!m_textManager || !usableStyle(style)) {
        return {};
    }
    const std::shared_ptr<zek::text::FontResource> font = m_textManager->findFont(style.font);
    if (!font || !font->isLoaded() || font->fonts().empty()) {
        return {};
    }
    m_face = font->fonts().front();
    if (!layout(text)) {
        return {};
    }
    return rasterize();
}

bool TextRenderer::layout(std::string_view text)
{
    std::string_view remaining = text;
    while (!m_tooLarge) {
        const auto split = splitAtTag(remaining);
        if (!split) {
            layoutRun(m_style, remaining);
            break;
        }
        layoutRun(m_style, split->before);
        if (split->inner == "br") {
            m_penX = 0;
            // Dividing cancels the scaling applied at display: a height of 30 at scale 0.5 moves
            // the pen 60 pixels, shown as 30. The range is tested while the value is still a
            // double, because converting one too large for int64_t is undefined.
            const double next = static_cast<double>(m_style.height) / lineScale(m_style.yscale)
                + static_cast<double>(m_penY);
            m_tooLarge = std::abs(next) > static_cast<double>(kMaxEdge);
            m_penY = m_tooLarge ? 0 : static_cast<int64_t>(next);
        } else {
            TextStyle small = m_style;
            // The cast drops the fraction: size 24 gives 16.8 and so 16. The pen is shared, so the
            // text after the tag goes on where the small run ends.
            small.size = static_cast<int32_t>(static_cast<float>(m_style.size) * kTagScale);
            layoutRun(small, split->inner);
        }
        remaining = split->rest;
    }
    return !m_tooLarge;
}

void TextRenderer::layoutRun(const TextStyle& style, std::string_view run)
{
    if (run.empty() || m_tooLarge) {
        return;
    }
    const float scale = m_face->scaleForPixelHeight(static_cast<float>(style.size));
    zek::util::forEachCodePoint(htmlUnescape(run), [&](uint32_t codePoint) {
        if (m_tooLarge) {
            return;
        }
        const int32_t glyph = m_face->findGlyph(codePoint);
        const zek::text::GlyphBox box = m_face->glyphBox(glyph, scale, scale);
        // The extents start at 0 and only widen, so they always include the pen's origin, even
        // when every glyph lies to one side of it.
        m_minX = std::min(m_minX, m_penX + box.x0);
        m_minY = std::min(m_minY, m_penY + box.y0);
        m_maxX = std::max(m_maxX, m_penX + box.x1);
        m_maxY = std::max(m_maxY, m_penY + box.y1);
        m_glyphs.push_back(
            { static_cast<int32_t>(codePoint), scale, scale, static_cast<int32_t>(m_penX + box.x0),
                static_cast<int32_t>(m_penY + box.y0), box.x1 - box.x0, box.y1 - box.y0, glyph });
        // Rounded up so that every glyph starts on a whole pixel: an advance of 11.25 moves the
        // pen by 12.
        m_penX += static_cast<int64_t>(std::ceil(static_cast<float>(m_face->advanceWidth(glyph)) * scale));
        // The pen is tested on its own because its latest advance isn't in the extents yet.
        m_tooLarge = m_maxX - m_minX > kMaxEdge || m_maxY - m_minY > kMaxEdge || std::abs(m_penX) > kMaxEdge;
    });
}

std::shared_ptr<zek::render::Bitmap> TextRenderer::rasterize() const
{
    // The final bitmap is 2 columns wider than the coverage.
    const int64_t width = m_maxX - m_minX + 2 * int64_t { m_style.marginX };
    const int64_t height = m_maxY - m_minY + 2 * int64_t { m_style.marginY };
    // Extents 100 wide with an outline of 2, so a margin of 3, give a width of 106 and a final
    // 108; hence the + 2 in the limits. An empty text without margins stops here, as its width is
    // 0.
    if (width <= 0 || height <= 0 || width + 2 > kMaxEdge || height > kMaxEdge
        || static_cast<uint64_t>((width + 2) * height) > zek::render::maxDecodedPixels) {
        return {};
    }
    zek::render::CoverageBitmap coverage(static_cast<int32_t>(width), static_cast<int32_t>(height));
    std::fill_n(coverage.pixels(), coverage.pixelCount(), uint8_t { 0 });
    for (const Glyph& glyph : m_glyphs) {
        // Shifts pen coordinates into the bitmap: with minX -2 and a margin of 3, a glyph at -2
        // lands in column 3. The clamp keeps the starting corner inside.
        const int64_t column
            = std::clamp<int64_t>(m_style.marginX + int64_t { glyph.x } - m_minX, 0, width - 1);
        const int64_t row
            = std::clamp<int64_t>(m_style.marginY + int64_t { glyph.y } - m_minY, 0, height - 1);
        m_face->rasterize(coverage, static_cast<int32_t>(column), static_cast<int32_t>(row), glyph.width,
            glyph.height, glyph.scaleX, glyph.scaleY, glyph.glyphIndex);
    }

    std::shared_ptr<zek::render::Bitmap> bitmap = zek::render::makeBitmap(coverage.size());
    const uint8_t* source = coverage.pixels();
    zek::render::Pixel* out = bitmap->pixels();
    for (size_t i = 0; i < coverage.pixelCount(); ++i) {
        out[i] = source[i] != 0 ? zek::render::Pixel { 255, 255, 255, source[i] } : zek::render::Pixel {};
    }
    // Each pass grows a black outline by one pixel.
    for (int32_t pass = 0; pass < m_style.outline; ++pass) {
        bitmap = zek::render::smoothAlphaEdges(*bitmap, 1.0f);
    }
    if (m_style.underline >= 1) {
        // Added after the outline passes, so the underline gets no outline itself. The division
        // truncates: a thickness of 5 gives an offset of -2, and 1 gives 0.
        bitmap = zek::render::addUnderline(*bitmap, m_style.underline, m_style.underline / -2);
    }
    // The content moves to column 1, leaving an empty column on either side. TextMeshObject
    // samples the texture clamped and relies on these; without them, edge pixels would smear
    // across the box.
    return zek::render::expandBitmap(*bitmap, { 2, 0 }, { 1, 0 });
}

} // namespace kren::text
