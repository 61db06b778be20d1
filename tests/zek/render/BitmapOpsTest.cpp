// Bitmap making, decoding and the text path's filters, without GL.

#include "engine/render/BitmapOps.h"

#include <gtest/gtest.h>
#include <new>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

using namespace zek::render;

namespace {

// Writes all pixels as one run, which relies on the rows lying back to back.
std::shared_ptr<Bitmap> filled(int32_t w, int32_t h, Pixel p)
{
    auto b = makeBitmap({ w, h });
    std::fill_n(b->pixels(), b->pixelCount(), p);
    return b;
}

// The row stride is w * channels, so the input rows must be packed without padding. The encoder
// hands over a buffer of its own, which is copied and then released with the library's matching
// free macro.
std::vector<uint8_t> encodePng(int w, int h, int channels, const void* pixels)
{
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(
        static_cast<const unsigned char*>(pixels), w * channels, w, h, channels, &length);
    std::vector<uint8_t> out(png, png + length);
    STBIW_FREE(png);
    return out;
}

std::vector<uint8_t> encodeJpeg(int w, int h, const void* rgb)
{
    std::vector<uint8_t> out;
    // The writer may call back many times with small pieces, so each call must append to the
    // vector that arrives through the context pointer.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, 3, rgb, 90);
    return out;
}

TEST(BitmapOps, MakeBitmapRefusesSizesBeyondThirtyTwoBitsOfBytes)
{
    // 65536 x 16384 is 2^30 pixels; at 4 bytes each that is 2^32 bytes, one more than 32 bits can
    // hold.
    EXPECT_THROW(makeBitmap({ 65536, 16384 }), std::bad_alloc);
    EXPECT_THROW(makeBitmap({ -1, 4 }), std::bad_alloc);
    auto b = makeBitmap({ 3, 2 });
    EXPECT_EQ(b->pixelCount(), 6u);
    // An empty size is valid and gives a bitmap without pixels, unlike a negative one.
    EXPECT_EQ(makeBitmap({ 0, 0 })->pixelCount(), 0u);
}

TEST(BitmapOps, DecodeImageGivesRgbaRowsTopToBottom)
{
    const uint8_t rgb[] = { 255, 0, 0, 0, 255, 0, /* row 2 */ 0, 0, 255, 10, 20, 30 };
    const auto png = encodePng(2, 2, 3, rgb);
    auto bitmap = decodeImage(png.data(), png.size());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->size(), glm::ivec2(2, 2));
    // The source has three channels, so the decoder has to supply the alpha of 255.
    EXPECT_EQ(bitmap->at(0, 0), (Pixel { 255, 0, 0, 255 }));
    EXPECT_EQ(bitmap->at(1, 1), (Pixel { 10, 20, 30, 255 }));
}

TEST(BitmapOps, DecodeImageRefusesGarbageTruncationAndOversizedPictures)
{
    const uint8_t rgb[12] = {};
    auto png = encodePng(2, 2, 3, rgb);
    EXPECT_EQ(decodeImage(nullptr, 10), nullptr);
    EXPECT_EQ(decodeImage(png.data(), 0), nullptr);
    EXPECT_EQ(decodeImage("not a picture", 13), nullptr);
    // 8 bytes hold just the PNG signature, 20 end inside the header chunk, and half the file lacks
    // the end of the picture.
    for (size_t cut : { size_t { 8 }, size_t { 20 }, png.size() / 2 }) {
        EXPECT_EQ(decodeImage(png.data(), cut), nullptr) << cut;
    }

    // A valid picture one row over the pixel limit, each edge within the edge limit.
    const int w = 4096;
    // 4096 x 4097 is 16,781,312 pixels, 4096 more than a square of 4096. With both edges allowed,
    // only the pixel count can cause the refusal.
    const int h = 4097;
    std::vector<uint8_t> grey(size_t(w) * h, 0);
    const auto big = encodePng(w, h, 1, grey.data());
    EXPECT_EQ(decodeImage(big.data(), big.size()), nullptr);

    // An edge over the limit.
    std::vector<uint8_t> wide(size_t(maxDecodedEdge + 1), 0);
    // One row high, so the pixel count is no more than the width and the edge is what gets tested.
    const auto tooWide = encodePng(maxDecodedEdge + 1, 1, 1, wide.data());
    EXPECT_EQ(decodeImage(tooWide.data(), tooWide.size()), nullptr);
}

// A JPEG Huffman table whose code counts add up past its 256 entries is
// refused before the decoder reads it: the decoder would write past the table.
TEST(BitmapOps, DecodeImageRefusesAJpegTableWithMoreCodesThanEntries)
{
    std::vector<uint8_t> rgb(8 * 8 * 3, 0);
    for (size_t i = 0; i < rgb.size(); ++i) {
        // The values wrap at 256, which gives the picture some detail instead of one flat colour.
        rgb[i] = static_cast<uint8_t>(i * 7);
    }
    const auto jpeg = encodeJpeg(8, 8, rgb.data());
    // Without this check the refusal further down could come from a JPEG that never decoded in the
    // first place.
    ASSERT_NE(decodeImage(jpeg.data(), jpeg.size()), nullptr) << "a sound JPEG still decodes";
    std::vector<uint8_t> withFill(jpeg);
    withFill.insert(withFill.begin(), 0xFF); // a fill byte before the start marker
    ASSERT_NE(decodeImage(withFill.data(), withFill.size()), nullptr);

    // The first table's last code count, raised until the counts exceed 256.
    std::vector<uint8_t> bad(jpeg);
    size_t table = 0;
    // Starts after the two-byte start marker and looks for FF C4, which opens a Huffman table
    // segment. Two marker bytes and two length bytes follow each other, so i + 4 is the table's
    // class and id byte, and the 16 code counts lie at table + 1 to table + 16.
    for (size_t i = 2; i + 1 < bad.size(); ++i) {
        if (bad[i] == 0xFF && bad[i + 1] == 0xC4) {
            table = i + 4;
            break;
        }
    }
    ASSERT_NE(table, 0u) << "the encoder writes a table segment";
    int entries = 0;
    for (size_t i = 1; i <= 16; ++i) {
        entries += bad[table + i];
    }
    // Brings the sum to 257, one past the limit, by changing a single byte. A table with 12 codes
    // and a last count of 0, for example, gets 0 + 257 - 12 = 245, which still fits the byte.
    bad[table + 16] = static_cast<uint8_t>(bad[table + 16] + 257 - entries);
    EXPECT_EQ(decodeImage(bad.data(), bad.size()), nullptr);

    // The fuzzer's find: fill bytes, padded segments, then such a table.
    const uint8_t found[] = { 0xff, 0xff, 0xd8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xee, 0x00, 0x03, 0x08, 0x00, 0x5d, 0x00, 0x5b, 0x81, 0x00, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xee, 0x00, 0x03, 0x08, 0x00, 0x00,
        0x5b, 0x81, 0x00, 0xff, 0xff, 0xff, 0xc4, 0x05, 0x01, 0x00, 0x70, 0x60, 0x00, 0x00, 0x53, 0x74, 0x39,
        0x74, 0x1f, 0xd8, 0x79, 0x70, 0x65, 0x5f, 0x69, 0x6e, 0x66, 0x6f };
    EXPECT_EQ(decodeImage(found, sizeof found), nullptr);
}

TEST(BitmapOps, SmoothAlphaEdgesOnNarrowBitmapsIsAllZero)
{
    // Each size has an edge below 3, so every pixel lies on the border, which the filter leaves at
    // 0 even when the source is opaque.
    for (glm::ivec2 size : { glm::ivec2 { 1, 5 }, glm::ivec2 { 2, 5 }, glm::ivec2 { 5, 2 } }) {
        auto source = filled(size.x, size.y, { 9, 9, 9, 255 });
        auto out = smoothAlphaEdges(*source, 1.0f);
        ASSERT_EQ(out->size(), size);
        for (size_t i = 0; i < out->pixelCount(); ++i) {
            EXPECT_EQ(out->pixels()[i], Pixel {});
        }
    }
}

TEST(BitmapOps, SmoothAlphaEdgesCopiesGreysAndGrowsCoverage)
{
    auto source = filled(5, 5, { 0, 0, 0, 0 });
    // Three opaque pixels above the transparent centre.
    source->at(1, 1) = { 200, 100, 50, 255 };
    source->at(2, 1) = { 200, 100, 50, 255 };
    source->at(3, 1) = { 200, 100, 50, 255 };
    // Green and blue differ from red to show that the grey is made from red alone: the result is
    // 50 in all three channels, and the partial alpha becomes 255.
    source->at(1, 3) = { 100, 7, 7, 128 };
    // Fully transparent but coloured: the colour must survive while the alpha is worked out from
    // the neighbours.
    source->at(2, 2) = { 30, 40, 50, 0 };
    auto out = smoothAlphaEdges(*source, 0.25f);
    EXPECT_EQ(out->at(1, 1), (Pixel { 200, 100, 50, 255 })) << "opaque pixels are copied";
    EXPECT_EQ(out->at(1, 3), (Pixel { 50, 50, 50, 255 })) << "100 x 128 / 255 = 50";
    // Centre: 3 x 255 + 128 around it, times 0.25 -> 223.
    EXPECT_EQ(out->at(2, 2), (Pixel { 30, 40, 50, 223 }));
    // This pixel touches the opaque one at (1, 1), so a filter that also ran on the border would
    // give it coverage.
    EXPECT_EQ(out->at(0, 1), Pixel {}) << "the border stays 0";

    auto strong = smoothAlphaEdges(*source, 1.0f);
    // The same sum of 893 at full strength would overflow a byte without the limit.
    EXPECT_EQ(strong->at(2, 2).a, 255) << "limited to 255";
}

TEST(BitmapOps, AddUnderlineOnATransparentBitmapIsAnExactCopy)
{
    // With alpha 0 throughout there is no inked row to hang a bar on. The colours are not 0, so
    // the copy must keep them even where nothing is visible.
    auto source = filled(4, 3, { 1, 2, 3, 0 });
    auto out = addUnderline(*source, 2, -1);
    ASSERT_EQ(out->size(), source->size());
    for (size_t i = 0; i < out->pixelCount(); ++i) {
        EXPECT_EQ(out->pixels()[i], source->pixels()[i]);
    }
}

TEST(BitmapOps, AddUnderlineCentresABarOnTheLowestInkedRow)
{
    auto source = filled(6, 6, {});
    source->at(1, 1) = { 0, 0, 0, 90 };
    source->at(4, 3) = { 0, 0, 0, 200 };
    // The lowest ink is in row 3 and the offset is -(3 / 2) = -1, so the bar of 3 starts at row 2
    // and ends at row 4.
    auto out = addUnderline(*source, 3, -(3 / 2));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            // The columns run from the leftmost ink to the rightmost over all rows, here 1 to 4,
            // though row 3 itself has ink only in column 4. The bar is white with alpha 200, not
            // the 90 of the upper pixel.
            const bool bar = y >= 2 && y <= 4 && x >= 1 && x <= 4;
            if (bar) {
                EXPECT_EQ(out->at(x, y), (Pixel { 255, 255, 255, 200 })) << x << "," << y;
            } else {
                EXPECT_EQ(out->at(x, y), source->at(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(BitmapOps, AddUnderlineNeverWritesBeforeTheFirstRowNorPastTheLast)
{
    // Regression: an offset that puts the bar above row 0 wrote before the buffer.
    auto source = filled(3, 4, {});
    // The only ink is in row 0, so each offset below counts from there.
    source->at(1, 0) = { 0, 0, 0, 255 };
    auto out = addUnderline(*source, 2, -5);
    EXPECT_EQ(out->at(1, 0), (Pixel { 0, 0, 0, 255 })) << "bar rows -5 and -4 lie outside";
    // Would cover rows -1 to 98; it is clipped at both ends, which leaves rows 0 to 3.
    auto thick = addUnderline(*source, 100, -1);
    for (int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(thick->at(1, y), (Pixel { 255, 255, 255, 255 })) << y;
    }
    // The bar would start at row 10 of a bitmap that ends at row 3, so nothing is drawn.
    auto past = addUnderline(*source, 3, 10);
    EXPECT_EQ(past->at(1, 3), Pixel {});
}

TEST(BitmapOps, ExpandBitmapMovesPixelsIntoTheGrownBitmap)
{
    auto source = filled(2, 1, { 5, 5, 5, 5 });
    source->at(1, 0) = { 6, 6, 6, 6 };
    // The first pair is added to the size, 2 + 2 = 4 wide, and the second moves the pixels, so x 0
    // lands on 1. Uncovered pixels are 0.
    auto out = expandBitmap(*source, { 2, 0 }, { 1, 0 });
    ASSERT_EQ(out->size(), glm::ivec2(4, 1));
    EXPECT_EQ(out->at(0, 0), Pixel {});
    EXPECT_EQ(out->at(1, 0), (Pixel { 5, 5, 5, 5 }));
    EXPECT_EQ(out->at(2, 0), (Pixel { 6, 6, 6, 6 }));
    EXPECT_EQ(out->at(3, 0), Pixel {});

    // The size becomes 2 x 2. Pixel 0 would go to x -1 and is lost, while pixel 1 lands at (0, 1).
    auto shifted = expandBitmap(*source, { 0, 1 }, { -1, 1 });
    EXPECT_EQ(shifted->at(0, 1), (Pixel { 6, 6, 6, 6 })) << "pixels moved outside are dropped";
    EXPECT_EQ(shifted->at(1, 1), Pixel {});
}

} // namespace
