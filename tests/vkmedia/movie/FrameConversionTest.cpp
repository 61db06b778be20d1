// Colour conversion of decoded pictures into the packed output layouts.

#include "theora/FrameConversion.h"
#include "TestPicture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vk::theora;
using vktest::TestPicture;

namespace {

// Converts a uniform 2x2 picture of (y, cb, cr) and returns pixel 0.
std::vector<unsigned char> convertUniform(int mode, int y, int cb, int cr)
{
    // The generator gets the plane index first: 0 is luma, 1 Cb, 2 Cr. With both chroma shifts at
    // 1, the 2x2 picture has a single sample in each chroma plane, shared by all four pixels.
    TestPicture picture(2, 2, 1, 1, [&](int p, int, int) { return p == 0 ? y : p == 1 ? cb : cr; });
    // Exactly the bytes four pixels need at a stride of 2, such as 16 in mode 2. convertFrame
    // refuses a buffer that is even one byte short.
    std::vector<unsigned char> out(static_cast<std::size_t>(bytesPerPixel(mode)) * 4, 0);
    // This has to be EXPECT, since the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(convertFrame(mode, picture.image, out.data(), out.size(), 2, nullptr));
    out.resize(static_cast<std::size_t>(bytesPerPixel(mode)));
    return out;
}

} // namespace

TEST(FrameConversion, StudioRangeColourVectors)
{
    struct Case {
        int y, cb, cr;
        std::vector<unsigned char> rgb;
    };
    // The fourth row of sums for red: Y 81 gives 65 * 9535.988 and Cr 240 adds 112 * 13074.9,
    // about 2084231, and shifting right by 13 leaves 254. Blue of the same colour comes out
    // slightly negative and has to be clamped to 0.
    const Case cases[] = {
        { 16, 128, 128, { 0, 0, 0 } },
        { 235, 128, 128, { 254, 254, 254 } }, // 219 * 9535.988 >> 13 truncates to 254
        { 81, 90, 240, { 254, 0, 0 } },
        { 145, 54, 34, { 0, 255, 0 } },
        { 41, 240, 110, { 0, 0, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << c.y << " Cb " << c.cb << " Cr " << c.cr);
        EXPECT_EQ(convertUniform(1, c.y, c.cb, c.cr), c.rgb);
    }
}

TEST(FrameConversion, LayoutsPerMode)
{
    // Y 81, Cb 90, Cr 240 is (254, 0, 0): where the 254 lands shows the order.
    struct Case {
        int mode;
        std::vector<unsigned char> pixel;
    };
    // Modes 1 to 3 keep R, G, B order and 4 to 6 reverse it, 7 to 10 repeat the luma, and 11 to 13
    // pass Y, Cb, Cr through unconverted. The four-byte layouts differ in which end holds the zero
    // byte.
    const Case cases[] = {
        { 1, { 254, 0, 0 } },
        { 2, { 254, 0, 0, 0 } },
        { 3, { 0, 254, 0, 0 } },
        { 4, { 0, 0, 254 } },
        { 5, { 0, 0, 254, 0 } },
        { 6, { 0, 0, 0, 254 } },
        { 7, { 81 } },
        { 8, { 81, 81, 81 } },
        { 9, { 81, 81, 81, 0 } },
        { 10, { 0, 81, 81, 81 } },
        { 11, { 81, 90, 240 } },
        { 12, { 81, 90, 240, 0 } },
        { 13, { 0, 81, 90, 240 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        EXPECT_EQ(bytesPerPixel(c.mode), static_cast<int>(c.pixel.size()));
        EXPECT_EQ(convertUniform(c.mode, 81, 90, 240), c.pixel);
    }
    // Valid modes run from 1 to 13; the values on either side have no pixel size.
    EXPECT_EQ(bytesPerPixel(0), 0);
    EXPECT_EQ(bytesPerPixel(14), 0);
}

TEST(FrameConversion, EachPixelUsesTheChromaSampleOfItsBlock)
{
    // 4:2:0, 4:2:2 and 4:4:4 with chroma that differs per sample, against the
    // reference per pixel; rows of the output are stride pixels apart.
    const int shifts[][2] = { { 1, 1 }, { 1, 0 }, { 0, 0 } };
    // The stride is twice the width, so every output row has 16 pixels after the picture that the
    // conversion must leave alone.
    const int w = 16, h = 8, stride = 32;
    for (const auto& s : shifts) {
        SCOPED_TRACE(testing::Message() << "shift " << s[0] << "," << s[1]);
        // For the chroma planes x and y count samples of that plane, not pixels. The same function
        // fills the picture and feeds the reference below, so both must use it with shifted
        // coordinates for planes 1 and 2.
        auto fill = [](int p, int x, int y) -> std::uint8_t {
            return p == 0 ? 16 + (x * 13 + y * 7) % 220
                : p == 1  ? 40 + (x * 29 + y * 11) % 180
                          : 30 + (x * 17 + y * 23) % 200;
        };
        TestPicture picture(w, h, s[0], s[1], fill);
        std::vector<unsigned char> out(static_cast<std::size_t>(stride) * h * 4, 0);
        ASSERT_TRUE(convertFrame(6, picture.image, out.data(), out.size(), stride, nullptr));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < stride; ++x) {
                const unsigned char* px = &out[(static_cast<std::size_t>(y) * stride + x) * 4];
                if (x >= w) {
                    // The OR is zero only when all four bytes are still at their initial zero.
                    ASSERT_EQ(px[0] | px[1] | px[2] | px[3], 0) << "outside the picture at " << x << "," << y;
                    continue;
                }
                // Pixel (5, 3) takes chroma sample (2, 1) at shift 1,1, sample (2, 3) at 1,0 and
                // its own (5, 3) at 0,0.
                const auto rgb = vktest::referenceRgb(
                    fill(0, x, y), fill(1, x >> s[0], y >> s[1]), fill(2, x >> s[0], y >> s[1]));
                ASSERT_EQ(px[0], 0);
                // Mode 6 stores a zero byte and then blue, green, red, hence the reversed indices
                // into rgb.
                ASSERT_EQ(px[1], rgb[2]) << x << "," << y;
                ASSERT_EQ(px[2], rgb[1]) << x << "," << y;
                ASSERT_EQ(px[3], rgb[0]) << x << "," << y;
            }
        }
    }
}

TEST(FrameConversion, RefusesPicturesItCannotConvertRightly)
{
    TestPicture picture(16, 16, 1, 1, [](int, int, int) { return 128; });
    std::vector<unsigned char> out(16 * 16 * 4);
    ConversionJob job;
    // Chroma planes of a size no Theora layout has (4:1:1-like, or 4:4:0).
    {
        TestPicture odd(16, 16, 1, 1, [](int, int, int) { return 128; });
        // Only the described width changes: 4 is a quarter of the luma width, while 4:2:0 would
        // need 8.
        odd.image[1].width = odd.image[2].width = 4;
        EXPECT_FALSE(convertFrame(2, odd.image, out.data(), out.size(), 16, nullptr));
    }
    {
        TestPicture tall(16, 16, 0, 1, [](int, int, int) { return 128; });
        EXPECT_FALSE(makeConversionJob(2, tall.image, out.data(), out.size(), 16, job));
    }
    // Cb and Cr of different sizes.
    {
        TestPicture mixed(16, 16, 1, 1, [](int, int, int) { return 128; });
        mixed.image[2].height = 16;
        EXPECT_FALSE(convertFrame(2, mixed.image, out.data(), out.size(), 16, nullptr));
    }
    // An output too small for the rows, a stride below the width, no mode.
    EXPECT_FALSE(convertFrame(2, picture.image, out.data(), out.size() - 1, 16, nullptr));
    // The buffer is large enough here, so it is the stride alone that causes the refusal.
    EXPECT_FALSE(convertFrame(2, picture.image, out.data(), out.size(), 15, nullptr));
    EXPECT_FALSE(convertFrame(0, picture.image, out.data(), out.size(), 16, nullptr));
    EXPECT_FALSE(convertFrame(14, picture.image, out.data(), out.size(), 16, nullptr));
    // The same picture and buffer pass with valid arguments, which ties each refusal above to the
    // one argument that was changed.
    EXPECT_TRUE(convertFrame(2, picture.image, out.data(), out.size(), 16, nullptr));
}

TEST(FrameConversion, TablesAreTheScaledMatrix)
{
    const ColourTables& t = colourTables();
    EXPECT_EQ(t.y[16], 0);
    // The exact product is -16 * 9535.988 = -152575.8; rounding down would give -152576 instead.
    EXPECT_EQ(t.y[0], -152575); // truncated toward zero
    EXPECT_EQ(t.crR[255], 1660516);
    EXPECT_EQ(t.cbB[0], -2116090);
    // The offset lets a negative sum index the table directly: -1 reads 0, and 300 reads 255.
    EXPECT_EQ(t.clamp[kClampOffset - 1], 0);
    EXPECT_EQ(t.clamp[kClampOffset + 255], 255);
    EXPECT_EQ(t.clamp[kClampOffset + 300], 255);
}
