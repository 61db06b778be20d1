// The game's text renderer with real fonts (DejaVu for Latin text, the
// game's Japanese gothic for the units): layout, bitmap size, coverage rows,
// outline and underline.

#include "TextTables.h"

#include "engine/render/Bitmap.h"
#include "kren/text/TextManager.h"
#include "kren/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace krentest;
using kren::text::TextRenderer;
using kren::text::TextStyle;

namespace {

constexpr int32_t kSans = 1;
constexpr int32_t kGothicFont = 2;
constexpr int32_t kMissing = 3;

// The covered area of a bitmap: first and last rows and columns with any alpha.
struct Covered {
    int32_t left = -1;
    int32_t top = -1;
    int32_t right = -1;
    int32_t bottom = -1;
    bool empty() const { return left < 0; }
};

Covered covered(const zek::render::Bitmap& bitmap)
{
    Covered box;
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            if (bitmap.at(x, y).a == 0) {
                continue;
            }
            box.left = box.left < 0 ? x : std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = box.top < 0 ? y : box.top;
            box.bottom = y;
        }
    }
    return box;
}

int32_t coveredInRow(const zek::render::Bitmap& bitmap, int32_t y)
{
    int32_t count = 0;
    for (int32_t x = 0; x < bitmap.width(); ++x) {
        count += bitmap.at(x, y).a > 0 ? 1 : 0;
    }
    return count;
}

class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables.addFont("sans", kDejaVuSans);
        tables.addFont("gothic", kGothic);
        ASSERT_TRUE(
            tables.writeStyles({ { kSans, "sans" }, { kGothicFont, "gothic" }, { kMissing, "absent" } },
                { { 5, kSans, 32, 0, 0, 1.0, 0.0, 40 } }));
        ASSERT_TRUE(tables.writeTexts({}));
        manager = tables.load();
        ASSERT_TRUE(manager->findFont(kSans));
        ASSERT_TRUE(manager->findFont(kGothicFont));
    }

    TextStyle style(int32_t font, int32_t size, int32_t outline = 0, int32_t underline = 0) const
    {
        TextStyle made;
        made.id = 100;
        made.font = font;
        made.size = size;
        made.setOutline(outline);
        made.setUnderline(underline);
        made.height = 40;
        return made;
    }

    const zek::text::FontFace& face(int32_t font) const { return *manager->findFont(font)->fonts().front(); }

    TextTables tables;
    std::shared_ptr<kren::text::TextManager> manager;
};

} // namespace

TEST_F(TextRendererTest, TheBitmapHoldsTheGlyphBoxesAndOneEmptyColumnOnEachSide)
{
    TextRenderer renderer(manager.get());
    const auto bitmap = renderer.renderStyled(style(kSans, 32), "Hg");
    ASSERT_TRUE(bitmap);
    // Both glyphs' boxes from the font, the box holding the pen origin.
    const zek::text::FontFace& sans = face(kSans);
    const float scale = sans.scaleForPixelHeight(32);
    const zek::text::GlyphBox h = sans.glyphBox(sans.findGlyph('H'), scale, scale);
    const zek::text::GlyphBox g = sans.glyphBox(sans.findGlyph('g'), scale, scale);
    const int32_t penG = static_cast<int32_t>(std::ceil(sans.advanceWidth(sans.findGlyph('H')) * scale));
    EXPECT_EQ(renderer.minY(), std::min(h.y0, g.y0));
    EXPECT_EQ(renderer.maxY(), std::max(h.y1, g.y1));
    EXPECT_EQ(renderer.maxX(), penG + g.x1);
    EXPECT_EQ(bitmap->width(), renderer.maxX() - std::min(0, h.x0) + 2);
    EXPECT_EQ(bitmap->height(), renderer.maxY() - renderer.minY());
    // "H" is about 23 pixels tall at 32 and "g" hangs below the baseline.
    EXPECT_GT(-h.y0, 20);
    EXPECT_GT(g.y1, 4);

    const Covered box = covered(*bitmap);
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.left, 1 + h.x0);
    EXPECT_EQ(box.right, bitmap->width() - 2);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, bitmap->height() - 1);
    EXPECT_EQ(coveredInRow(*bitmap, bitmap->height() - 1) > 0, true);
    // The text is white; coverage is the alpha.
    for (int32_t y = 0; y < bitmap->height(); ++y) {
        for (int32_t x = 0; x < bitmap->width(); ++x) {
            const zek::render::Pixel p = bitmap->at(x, y);
            EXPECT_TRUE(p.a == 0 ? p == zek::render::Pixel {} : (p.r == 255 && p.g == 255 && p.b == 255));
        }
    }
    // The crossbar of "H" runs through a row with many covered pixels; the
    // rows under the baseline hold only the descender of "g".
    EXPECT_GT(coveredInRow(*bitmap, -h.y0 / 2), 10);
    EXPECT_LT(coveredInRow(*bitmap, bitmap->height() - 1), coveredInRow(*bitmap, -h.y0 / 2));
}

TEST_F(TextRendererTest, AnOutlineGrowsTheCoveredAreaByItsWidthOnEverySide)
{
    TextRenderer plain(manager.get());
    const auto base = plain.renderStyled(style(kSans, 32), "Ow");
    TextRenderer outlined(manager.get());
    const auto bitmap = outlined.renderStyled(style(kSans, 32, 2), "Ow");
    ASSERT_TRUE(base);
    ASSERT_TRUE(bitmap);
    // Margins of outline + 1 on every side.
    EXPECT_EQ(bitmap->width(), base->width() + 6);
    EXPECT_EQ(bitmap->height(), base->height() + 6);
    const Covered before = covered(*base);
    const Covered after = covered(*bitmap);
    EXPECT_EQ(after.left, before.left + 3 - 2);
    EXPECT_EQ(after.top, before.top + 3 - 2);
    EXPECT_EQ(after.right, before.right + 3 + 2);
    EXPECT_EQ(after.bottom, before.bottom + 3 + 2);
    // The outline is black, and the outermost rows stay clear.
    const zek::render::Pixel edge = bitmap->at(after.left, (after.top + after.bottom) / 2);
    EXPECT_GT(edge.a, 0);
    EXPECT_EQ(edge.r, 0);
    EXPECT_EQ(coveredInRow(*bitmap, 0), 0);
    EXPECT_EQ(coveredInRow(*bitmap, bitmap->height() - 1), 0);
}

TEST_F(TextRendererTest, AnUnderlineIsABarAroundTheLowestCoveredRow)
{
    TextRenderer plain(manager.get());
    const auto base = plain.renderStyled(style(kSans, 32), "nm");
    ASSERT_TRUE(base);
    const Covered text = covered(*base);
    struct Case {
        int32_t underline;
        int32_t firstRow; // relative to the text's lowest covered row
        int32_t lastRow;
    };
    const Case cases[] = {
        { 1, 0, 0 }, // just the lowest covered row
        { 3, -1, 1 }, // one above to one below
        { 4, -2, 1 },
    };
    for (const Case& c : cases) {
        TextRenderer renderer(manager.get());
        const auto bitmap = renderer.renderStyled(style(kSans, 32, 0, c.underline), "nm");
        ASSERT_TRUE(bitmap);
        const int32_t marginY = c.underline + 1;
        EXPECT_EQ(bitmap->height(), base->height() + 2 * marginY);
        const int32_t lowest = text.bottom + marginY;
        const int32_t width = text.right - text.left + 1;
        for (int32_t y = lowest + c.firstRow; y <= lowest + c.lastRow; ++y) {
            EXPECT_EQ(coveredInRow(*bitmap, y), width) << c.underline << " row " << y;
            EXPECT_EQ(bitmap->at(text.left, y), (zek::render::Pixel { 255, 255, 255, 255 }));
        }
        for (int32_t y = lowest + c.lastRow + 1; y < bitmap->height(); ++y) {
            EXPECT_EQ(coveredInRow(*bitmap, y), 0) << c.underline << " row " << y;
        }
        EXPECT_EQ(covered(*bitmap).left, text.left);
    }
}

TEST_F(TextRendererTest, LineBreaksMoveDownByTheLineHeightAndTagsAreSmaller)
{
    TextRenderer renderer(manager.get());
    TextStyle lines = style(kSans, 32);
    ASSERT_TRUE(renderer.renderStyled(lines, "1<br>1"));
    ASSERT_EQ(renderer.glyphs().size(), 2u);
    EXPECT_EQ(renderer.glyphs()[1].y - renderer.glyphs()[0].y, 40);
    EXPECT_EQ(renderer.glyphs()[1].x, renderer.glyphs()[0].x);
    // The line advance is divided by the vertical scale.
    lines.yscale = 0.5f;
    ASSERT_TRUE(renderer.renderStyled(lines, "1<br>1<br>1"));
    ASSERT_EQ(renderer.glyphs().size(), 3u);
    EXPECT_EQ(renderer.glyphs()[2].y - renderer.glyphs()[0].y, 160);

    // A unit inside a 30-pixel style is drawn at 21 pixels, on the same baseline.
    const zek::text::FontFace& gothic = face(kGothicFont);
    const auto bitmap = renderer.renderStyled(style(kGothicFont, 30), "万<万>");
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(renderer.glyphs().size(), 2u);
    const TextRenderer::Glyph& large = renderer.glyphs()[0];
    const TextRenderer::Glyph& small = renderer.glyphs()[1];
    EXPECT_EQ(small.codePoint, 0x4E07);
    EXPECT_FLOAT_EQ(large.scaleX, gothic.scaleForPixelHeight(30));
    EXPECT_FLOAT_EQ(small.scaleX, gothic.scaleForPixelHeight(21));
    EXPECT_FLOAT_EQ(small.scaleY, small.scaleX);
    EXPECT_LT(small.height, large.height);
    EXPECT_LT(small.width, large.width);
    EXPECT_GT(small.y, large.y);
    EXPECT_NEAR(small.y + small.height, large.y + large.height, 1);
}

TEST_F(TextRendererTest, RunsAreUnescapedAndLineBreakCharactersDoNotStopTheMarkup)
{
    TextRenderer renderer(manager.get());
    ASSERT_TRUE(renderer.renderStyled(style(kSans, 32), "&lt;&bogus;&amp;&gt;"));
    std::u32string points;
    for (const TextRenderer::Glyph& glyph : renderer.glyphs()) {
        points.push_back(static_cast<char32_t>(glyph.codePoint));
    }
    EXPECT_EQ(points, U"<&>");

    // A newline character inside the text: the tags after it still count.
    ASSERT_TRUE(renderer.renderStyled(style(kSans, 32), "a\nb<br>c<x>d"));
    ASSERT_EQ(renderer.glyphs().size(), 6u); // a, newline, b, c, x, d
    EXPECT_EQ(renderer.glyphs()[1].codePoint, '\n');
    EXPECT_EQ(renderer.glyphs()[3].codePoint, 'c');
    EXPECT_EQ(renderer.glyphs()[3].y - renderer.glyphs()[0].y, 40);
    EXPECT_EQ(renderer.glyphs()[4].codePoint, 'x');
    EXPECT_FLOAT_EQ(renderer.glyphs()[4].scaleX, face(kSans).scaleForPixelHeight(22));
    EXPECT_FLOAT_EQ(renderer.glyphs()[5].scaleX, face(kSans).scaleForPixelHeight(32));
}

TEST_F(TextRendererTest, NothingIsDrawnWithoutAFontOrBeyondTheLimits)
{
    TextRenderer renderer(manager.get());
    EXPECT_FALSE(renderer.renderStyled(style(kMissing, 32), "A"));
    EXPECT_FALSE(renderer.renderStyled(style(42, 32), "A"));
    EXPECT_FALSE(renderer.renderStyled(style(kSans, 32, TextRenderer::maxOutline + 1), "A"));
    EXPECT_FALSE(renderer.renderStyled(style(kSans, -1), "A"));
    // Wider than any bitmap may be: refused, not allocated.
    EXPECT_FALSE(renderer.renderStyled(style(kSans, 32), std::string(100000, 'W')));
    std::string tall;
    for (int i = 0; i < 1000; ++i) {
        tall += "x<br>";
    }
    EXPECT_FALSE(renderer.renderStyled(style(kSans, 32), tall));
    EXPECT_TRUE(renderer.renderStyled(style(kSans, 32), "A"));
}

TEST_F(TextRendererTest, TheEnginePathDrawsWithTheTableStyleOfTheId)
{
    // Through the manager as text meshes call it: style 5 of the table.
    const auto bitmap = manager->renderText(5, "Hi");
    ASSERT_TRUE(bitmap);
    TextRenderer direct(manager.get());
    const auto same = direct.renderStyled(*manager->getStyle(5), "Hi");
    ASSERT_TRUE(same);
    EXPECT_EQ(bitmap->size(), same->size());
    // The engine's default record (id 0) names no font.
    TextRenderer renderer(manager.get());
    EXPECT_FALSE(renderer.render(zek::text::TextStyle {}, "Hi"));
}
