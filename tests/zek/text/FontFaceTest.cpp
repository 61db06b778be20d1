/*
 * Pins down what a FontFace draws: the bitmap's size, its margins, its pixel values and the inputs
 * it refuses. The DejaVu tests work out expected sizes from the face's own metrics, so extentOf
 * repeats the layout that render has to follow, and small scans of the alpha channel tell ink from
 * margin. The last test uses a generated font with round measurements, so its results can be
 * stated as plain numbers.
 */
#include "FontFixtures.h"

#include "engine/render/Bitmap.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextStyle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zektest;
using zek::render::Bitmap;
using zek::render::Pixel;
using zek::text::FontFace;
using zek::text::TextStyle;

namespace {

class DejaVuFace : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = readFile(kDejaVuSans);
        face = FontFace::create(bytes, 0);
        ASSERT_TRUE(face) << "fonts-dejavu-core is not installed";
    }

    // The box the renderer must come to for one line, from the face's metrics.
    struct Extent {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };
    // Walks the text byte by byte, so it suits ASCII and not longer UTF-8 sequences. The extent
    // starts at zero on all four sides, which keeps the pen's origin inside the box even when the
    // first glyph begins to the right of it.
    Extent extentOf(std::string_view text, int32_t size) const
    {
        const float scale = face->scaleForPixelHeight(static_cast<float>(size));
        Extent e;
        int32_t pen = 0;
        for (const char c : text) {
            // Without the cast a char above 127 could be negative and turn into a huge code point.
            const int32_t glyph = face->findGlyph(static_cast<unsigned char>(c));
            const auto box = face->glyphBox(glyph, scale, scale);
            e.left = std::min(e.left, pen + box.x0);
            e.top = std::min(e.top, box.y0);
            e.right = std::max(e.right, pen + box.x1);
            e.bottom = std::max(e.bottom, box.y1);
            // The pen moves by whole pixels, rounded up: an advance of 12.3 pixels moves it 13.
            // Rounding differently from render would shift later glyphs and make the expected
            // width wrong.
            pen += static_cast<int32_t>(std::ceil(static_cast<float>(face->advanceWidth(glyph)) * scale));
        }
        return e;
    }

    static bool columnEmpty(const Bitmap& bitmap, int32_t x)
    {
        for (int32_t y = 0; y < bitmap.height(); ++y) {
            if (bitmap.at(x, y).a != 0) {
                return false;
            }
        }
        return true;
    }
    static bool rowEmpty(const Bitmap& bitmap, int32_t y)
    {
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            if (bitmap.at(x, y).a != 0) {
                return false;
            }
        }
        return true;
    }

    Bytes bytes;
    std::shared_ptr<FontFace> face;
};

} // namespace

TEST_F(DejaVuFace, DefaultStyleLeavesOneEmptyPixelOnEverySide)
{
    const auto bitmap = face->render(TextStyle {}, "Quorvane");
    ASSERT_TRUE(bitmap);
    const Extent e = extentOf("Quorvane", 32);
    // The 2 is the default margin of one pixel, once on either side.
    EXPECT_EQ(bitmap->width(), e.right - e.left + 2);
    EXPECT_EQ(bitmap->height(), e.bottom - e.top + 2);
    EXPECT_TRUE(columnEmpty(*bitmap, 0));
    EXPECT_TRUE(columnEmpty(*bitmap, bitmap->width() - 1));
    EXPECT_TRUE(rowEmpty(*bitmap, 0));
    EXPECT_TRUE(rowEmpty(*bitmap, bitmap->height() - 1));
    // Ink reaches close to each margin: the box is tight around the glyphs.
    EXPECT_FALSE(columnEmpty(*bitmap, 1) && columnEmpty(*bitmap, 2));
    // Two rows are allowed because a box rounded out to whole pixels can have an outermost row
    // with no visible coverage.
    EXPECT_FALSE(rowEmpty(*bitmap, 1) && rowEmpty(*bitmap, 2));
    // 32 pixels from ascender to descender; "Q" reaches below the baseline.
    EXPECT_GT(bitmap->height(), 24);
    // 32 for the text, 2 for the margins and 1 because top and bottom are rounded to whole pixels
    // separately.
    EXPECT_LE(bitmap->height(), 32 + 2 + 1);
}

TEST_F(DejaVuFace, PixelsAreWhiteWithCoverageAsAlpha)
{
    // The style's second value is the pixel size, the third the horizontal margin and the fourth
    // the vertical one.
    const auto bitmap = face->render({ 0, 20, 3, 2 }, "Ag");
    ASSERT_TRUE(bitmap);
    int inked = 0;
    for (size_t i = 0; i < bitmap->pixelCount(); ++i) {
        const Pixel pixel = bitmap->pixels()[i];
        if (pixel.a == 0) {
            EXPECT_EQ(pixel, Pixel {});
        } else {
            EXPECT_EQ(pixel, (Pixel { 255, 255, 255, pixel.a }));
            ++inked;
        }
    }
    // Without a minimum of inked pixels, a blank bitmap would pass the loop above.
    EXPECT_GT(inked, 20);
    for (int32_t x = 0; x < 3; ++x) {
        EXPECT_TRUE(columnEmpty(*bitmap, x));
        EXPECT_TRUE(columnEmpty(*bitmap, bitmap->width() - 1 - x));
    }
}

TEST_F(DejaVuFace, EmptyTextGivesATransparentMarginBitmap)
{
    // Unequal margins of 4 and 7 must give 8 by 14, which would show a swap of the two. Zero
    // margins must still give a bitmap, 0 by 0, and not null.
    for (const TextStyle style : { TextStyle {}, TextStyle { 0, 32, 4, 7 }, TextStyle { 0, 32, 0, 0 } }) {
        const auto bitmap = face->render(style, "");
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), 2 * style.marginX);
        EXPECT_EQ(bitmap->height(), 2 * style.marginY);
        for (size_t i = 0; i < bitmap->pixelCount(); ++i) {
            EXPECT_EQ(bitmap->pixels()[i], Pixel {});
        }
    }
}

TEST_F(DejaVuFace, GlyphLeftOfThePenWidensTheBitmapToTheLeft)
{
    const int32_t size = 64;
    const float scale = face->scaleForPixelHeight(size);
    const int32_t j = face->findGlyph('j');
    const auto box = face->glyphBox(j, scale, scale);
    ASSERT_LT(box.x0, 0) << "DejaVu's j hooks left of its origin";

    const auto bitmap = face->render({ 0, size, 1, 1 }, "j");
    ASSERT_TRUE(bitmap);
    // The pen's origin belongs to the box, hence the max with 0. A box from -4 to 9 would give 9 +
    // 4 + 2 = 15.
    EXPECT_EQ(bitmap->width(), std::max(box.x1, 0) - box.x0 + 2);
    // The hook's leftmost ink lands right after the margin, not cut off.
    EXPECT_TRUE(columnEmpty(*bitmap, 0));
    EXPECT_FALSE(columnEmpty(*bitmap, 1) && columnEmpty(*bitmap, 2));
}

TEST_F(DejaVuFace, MissingAndInvalidCodePointsUseTheMissingGlyph)
{
    // Glyph 0 is the missing glyph. The first value is the last Unicode code point, the second
    // lies far outside Unicode and would be -1 as a signed number.
    EXPECT_EQ(face->findGlyph(0x10FFFF), 0);
    EXPECT_EQ(face->findGlyph(0xFFFFFFFFu), 0);
    EXPECT_NE(face->findGlyph('A'), 0);
    // A cut UTF-8 sequence decodes as U+FFFD and still renders.
    EXPECT_TRUE(face->render({}, "A\xE3\x81"));
}

TEST_F(DejaVuFace, StylesOutsideTheLimitsGiveNothing)
{
    // Nothing means a null result here, unlike the valid but empty bitmap that size 0 gives below.
    EXPECT_FALSE(face->render({ 0, 32, -1, 1 }, "A"));
    EXPECT_FALSE(face->render({ 0, 32, 1, -1 }, "A"));
    EXPECT_FALSE(face->render({ 0, 8193, 1, 1 }, "A"));
    EXPECT_FALSE(face->render({ 0, -5, 1, 1 }, "A"));
    // Far wider than any bitmap the engine makes.
    EXPECT_FALSE(face->render({ 0, 200, 1, 1 }, std::string(2000, 'W')));
    // Size 0 draws nothing but the margins.
    const auto flat = face->render({ 0, 0, 2, 3 }, "Hello");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->size(), (glm::ivec2 { 4, 6 }));
}

TEST_F(DejaVuFace, RasterizeRefusesExtentsOutsideTheTarget)
{
    zek::render::CoverageBitmap target(16, 16);
    const int32_t glyph = face->findGlyph('A');
    // The accepted call comes first; the refusals below then depart from it. Starting at x = 1
    // with width 16 ends at 17 in a 16-pixel target, a zero width is refused rather than ignored,
    // and 1 << 20 is above what a 16-bit glyph count can hold.
    EXPECT_TRUE(face->rasterize(target, 0, 0, 16, 16, 0.01f, 0.01f, glyph));
    EXPECT_FALSE(face->rasterize(target, 1, 0, 16, 16, 0.01f, 0.01f, glyph));
    EXPECT_FALSE(face->rasterize(target, 0, -1, 4, 4, 0.01f, 0.01f, glyph));
    EXPECT_FALSE(face->rasterize(target, 0, 0, 0, 4, 0.01f, 0.01f, glyph));
    EXPECT_FALSE(face->rasterize(target, 0, 0, 4, 4, 0.01f, 0.01f, -1));
    EXPECT_FALSE(face->rasterize(target, 0, 0, 4, 4, 0.01f, 0.01f, 1 << 20));
    EXPECT_FALSE(face->rasterize(target, 0, 0, 4, 4, INFINITY, 0.01f, glyph));
}

TEST(TinyFontFace, LaysOutByAdvanceWithoutKerning)
{
    // Two 400-unit squares with 500-unit advances at 1000 units per pixel-height 100.
    const auto bytes = tinyFont({ squareGlyph(0, 0, 400), squareGlyph(0, 0, 400) });
    const auto face = FontFace::create(bytes, 0);
    ASSERT_TRUE(face);
    // The scale is 100 / 1000 = 0.1, so a square is 40 pixels wide and an advance 50. With no
    // margins, bitmap columns equal pen positions.
    const auto bitmap = face->render({ 0, 100, 0, 0 }, "AA");
    ASSERT_TRUE(bitmap);
    // Second square starts at pen 50 and ends at 90; it stands 40 high on the baseline.
    EXPECT_EQ(bitmap->size(), (glm::ivec2 { 90, 40 }));
    // Row 20 is halfway up the squares. Column 10 lies in the first square (0 to 40), 45 in the
    // gap the advance leaves, and 60 in the second square (50 to 90).
    EXPECT_EQ(bitmap->at(10, 20).a, 255);
    EXPECT_EQ(bitmap->at(45, 20).a, 0);
    EXPECT_EQ(bitmap->at(60, 20).a, 255);
}
