#pragma once
// Lays a marked-up text out with the first face of its style's font and
// rasterises it into a white RGBA bitmap (alpha = coverage) with the style's
// margins, outline and underline, plus one transparent column on each side.
// The text meshes colour it.
//
// Layout: runs between tags are unescaped and drawn glyph by glyph on one
// line from pen (0, 0), no kerning, no wrapping; "<br>" moves the pen to x 0
// and down by the style's line height over its vertical scale; any other tag's
// content is drawn at 0.7 times the size on the same baseline.
//
// A renderer is made per render call by the text manager and keeps its state
// for that call only. Runs on the thread that builds the text texture.

#include "engine/render/Bitmap.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextRenderer.h"
#include "kren/text/TextStyle.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kren::text {

class TextManager;

class TextRenderer : public zek::text::TextRenderer {
public:
    // Where one glyph went: its box relative to the pen origin of the text.
    struct Glyph {
        int32_t codePoint;
        float scaleX;
        float scaleY;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        int32_t glyphIndex; // in the face
    };

    // Styles beyond these draw nothing: each outline pixel costs a pass over
    // the whole bitmap.
    static constexpr int32_t maxOutline = 32;
    static constexpr int32_t maxUnderline = 256;

    explicit TextRenderer(TextManager* manager);
    ~TextRenderer() override;

    // The engine's entry: draws with the manager's style of the same id; empty
    // for a style the manager lacks (the engine's default style has no font).
    std::shared_ptr<zek::render::Bitmap> render(
        const zek::text::TextStyle& style, std::string_view text) override;
    // Empty when the style's font is missing or not loaded, the style's values
    // are out of range, or the text would be larger than a bitmap may be.
    std::shared_ptr<zek::render::Bitmap> renderStyled(const TextStyle& style, std::string_view text);

    // What the last render laid out.
    const std::vector<Glyph>& glyphs() const { return m_glyphs; }
    int32_t minX() const { return static_cast<int32_t>(m_minX); }
    int32_t minY() const { return static_cast<int32_t>(m_minY); }
    int32_t maxX() const { return static_cast<int32_t>(m_maxX); }
    int32_t maxY() const { return static_cast<int32_t>(m_maxY); }

private:
    bool layout(std::string_view text);
    void layoutRun(const TextStyle& style, std::string_view run);
    std::shared_ptr<zek::render::Bitmap> rasterize() const;

    TextManager* m_textManager;
    TextStyle m_style;
    std::shared_ptr<zek::text::FontFace> m_face;
    // 64-bit so that a text too large for a bitmap is noticed, not wrapped.
    int64_t m_penX = 0;
    int64_t m_penY = 0;
    int64_t m_minX = 0;
    int64_t m_minY = 0;
    int64_t m_maxX = 0;
    int64_t m_maxY = 0;
    bool m_tooLarge = false;
    std::vector<Glyph> m_glyphs;
};

} // namespace kren::text
