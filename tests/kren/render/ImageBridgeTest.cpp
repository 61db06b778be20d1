// Pictures between OpenCV and the engine: crop and scale, bitmaps, codecs,
// checked picture files and wrapped textures. Every picture is made here.

#include "kren/render/ImageBridge.h"
#include "kren/render/ExternalImage.h"

#include "content/PayloadWriter.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Renderer.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <fstream>

using namespace kren::render;

namespace {

const cv::Vec3b kRed(0, 0, 255);
const cv::Vec3b kBlue(255, 0, 0);

// Blue inside `keep`, red outside: a crop that leaves out exactly the red
// margins shows no red at all.
cv::Mat framed(int columns, int rows, cv::Rect keep)
{
    cv::Mat picture(rows, columns, CV_8UC3, cv::Scalar(kRed[0], kRed[1], kRed[2]));
    picture(keep).setTo(cv::Scalar(kBlue[0], kBlue[1], kBlue[2]));
    return picture;
}

int redPixels(const cv::Mat& picture)
{
    int count = 0;
    for (int row = 0; row < picture.rows; ++row) {
        for (int column = 0; column < picture.cols; ++column) {
            const cv::Vec3b pixel = picture.at<cv::Vec3b>(row, column);
            count += pixel[2] > 128 && pixel[0] < 128;
        }
    }
    return count;
}

std::vector<std::uint8_t> encoded(const cv::Mat& picture, const char* extension)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes));
    return bytes;
}

} // namespace

TEST(ImageBridgeTest, CropResizeKeepsTheLargestCentredPartOfTheTargetAspect)
{
    struct Case {
        const char* what;
        int columns, rows;
        cv::Rect kept; // what the crop must keep: everything else is red
        bool someRedSurvives;
    };
    const Case cases[] = {
        // Same aspect: the whole frame is scaled, so the red border stays.
        { "4:3 frame scales whole", 640, 480, cv::Rect(8, 8, 624, 464), true },
        // 16:9: the centre 960 x 720 is kept, the 160 columns each side go.
        { "16:9 frame crops columns", 1280, 720, cv::Rect(160, 0, 960, 720), false },
        // Narrower than 4:3: rows go, not columns.
        { "tall frame crops rows", 480, 640, cv::Rect(0, 140, 480, 360), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cv::Mat out = cropResize(framed(c.columns, c.rows, c.kept), { 320, 240 });
        ASSERT_EQ(out.cols, 320);
        ASSERT_EQ(out.rows, 240);
        // Bicubic filtering blends one or two pixels at the edges of the crop.
        const int red = redPixels(out);
        if (c.someRedSurvives)
            EXPECT_GT(red, 300);
        else
            EXPECT_EQ(red, 0);
    }
    const cv::Mat tallCrop = cropResize(framed(480, 640, cv::Rect(0, 130, 480, 380)), { 320, 240 });
    EXPECT_EQ(redPixels(tallCrop), 0) << "the kept band reaches past the crop";
}

TEST(ImageBridgeTest, PicturesWithoutDataGiveEmptyResults)
{
    EXPECT_TRUE(cropResize(cv::Mat(), { 320, 240 }).empty());
    EXPECT_TRUE(cropResize(framed(64, 48, cv::Rect(0, 0, 64, 48)), { 0, 240 }).empty());
    EXPECT_EQ(makeImage(cv::Mat(), { 320, 240 }), nullptr);
    EXPECT_EQ(makeResizedImage(cv::Mat(), { 320, 240 }), nullptr);
    EXPECT_EQ(matToBitmap(cv::Mat()), nullptr);
    EXPECT_EQ(encodeJpeg(cv::Mat()), nullptr);
    EXPECT_TRUE(decodeImage({}).empty());
    EXPECT_TRUE(decodeImage(std::vector<std::uint8_t>(300, 0x42)).empty());
}

TEST(ImageBridgeTest, MakeImageAndResizedImageHaveTheTargetSize)
{
    const cv::Mat wide = framed(1280, 720, cv::Rect(160, 0, 960, 720));
    const auto cropped = makeImage(wide, { 160, 120 });
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->getSize(), glm::ivec2(160, 120));
    EXPECT_EQ(redPixels(cropped->picture()), 0);
    const auto squeezed = makeResizedImage(wide, { 160, 120 });
    ASSERT_NE(squeezed, nullptr);
    EXPECT_EQ(squeezed->getSize(), glm::ivec2(160, 120));
    EXPECT_GT(redPixels(squeezed->picture()), 0); // nothing was cropped
}

TEST(ImageBridgeTest, BitmapsTakeRedGreenBlueInPlaceAndOpaqueAlpha)
{
    cv::Mat picture(2, 3, CV_8UC4, cv::Scalar(0, 0, 0, 7));
    picture.at<cv::Vec4b>(1, 2) = cv::Vec4b(10, 20, 30, 0); // blue, green, red, alpha
    const auto bitmap = matToBitmap(picture);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->size(), glm::ivec2(3, 2));
    EXPECT_EQ(bitmap->at(2, 1), (zek::render::Pixel { 30, 20, 10, 255 }));
    for (std::size_t i = 0; i < bitmap->pixelCount(); ++i)
        ASSERT_EQ(bitmap->pixels()[i].a, 255);

    // A part of a larger picture: rows are read with the picture's own step.
    cv::Mat large(8, 8, CV_8UC3, cv::Scalar(1, 2, 3));
    large.at<cv::Vec3b>(5, 4) = cv::Vec3b(40, 50, 60);
    const auto part = matToBitmap(large(cv::Rect(3, 4, 2, 2)));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->at(1, 1), (zek::render::Pixel { 60, 50, 40, 255 }));
    EXPECT_EQ(part->at(0, 0), (zek::render::Pixel { 3, 2, 1, 255 }));
}

TEST(ImageBridgeTest, GreyAndSixteenBitPicturesBecomeEightBitColourFirst)
{
    cv::Mat grey(2, 2, CV_8UC1, cv::Scalar(90));
    const auto fromGrey = matToBitmap(grey);
    ASSERT_NE(fromGrey, nullptr);
    EXPECT_EQ(fromGrey->at(1, 1), (zek::render::Pixel { 90, 90, 90, 255 }));

    cv::Mat deep(2, 2, CV_16UC3, cv::Scalar(0, 32896, 65535));
    const auto fromDeep = matToBitmap(deep);
    ASSERT_NE(fromDeep, nullptr);
    EXPECT_EQ(fromDeep->at(0, 1), (zek::render::Pixel { 255, 128, 0, 255 }));

    // A grey PNG decoded unchanged has one channel; it still converts.
    const cv::Mat decoded = decodeImage(encoded(grey, ".png"));
    ASSERT_EQ(decoded.channels(), 1);
    ASSERT_NE(matToBitmap(decoded), nullptr);
}

TEST(ImageBridgeTest, DecodingKeepsAlphaAndJpegRoundTrips)
{
    cv::Mat withAlpha(12, 16, CV_8UC4, cv::Scalar(10, 20, 30, 128));
    const cv::Mat png = decodeImage(encoded(withAlpha, ".png"));
    EXPECT_EQ(png.channels(), 4);
    EXPECT_EQ(png.at<cv::Vec4b>(3, 3), cv::Vec4b(10, 20, 30, 128));

    const cv::Mat colour = framed(320, 240, cv::Rect(40, 40, 240, 160));
    const auto jpeg = encodeJpeg(colour);
    ASSERT_NE(jpeg, nullptr);
    ASSERT_GT(jpeg->size(), 2u);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    const cv::Mat back = decodeImage(*jpeg);
    EXPECT_EQ(back.channels(), 3);
    EXPECT_EQ(back.cols, 320);
    EXPECT_EQ(back.rows, 240);
    const cv::Vec3b centre = back.at<cv::Vec3b>(120, 160);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[2], 60);
}

TEST(ImageBridgeTest, CheckedPictureFilesDecodeAndFailedChecksGiveNothing)
{
    qvtest::TempDir dir;
    const std::vector<std::uint8_t> png = encoded(cv::Mat(4, 6, CV_8UC4, cv::Scalar(1, 2, 3, 4)), ".png");
    const auto payload = content::encodePayload("mask01", png);
    ASSERT_TRUE(payload.has_value());
    const std::string good = dir.write("mask01.bin", std::string(payload->begin(), payload->end())).string();
    const cv::Mat loaded = loadImageFile(good);
    EXPECT_EQ(loaded.cols, 6);
    EXPECT_EQ(loaded.channels(), 4);

    // The key is the file's stem: the same bytes under another name fail.
    const std::string renamed
        = dir.write("mask02.bin", std::string(payload->begin(), payload->end())).string();
    EXPECT_TRUE(loadImageFile(renamed).empty());
    EXPECT_TRUE(loadImageFile(dir.str() + "/missing.bin").empty());
    EXPECT_TRUE(loadImageFile(dir.write("empty.bin", "").string()).empty());
}

TEST(ImageBridgeTest, AnExternalTextureIsRetainedOnceAndNeverOwned)
{
    zek::render::Renderer renderer(nullptr);
    const std::size_t before = renderer.retainedCount();
    auto image = std::make_shared<ExternalImage>(42, glm::ivec2(128, 64), 1);
    EXPECT_EQ(image->name(), 42u);
    EXPECT_EQ(image->size(), glm::ivec2(128, 64));
    image->retainOnce(renderer);
    image->retainOnce(renderer);
    EXPECT_TRUE(image->isRetained());
    EXPECT_EQ(renderer.retainedCount(), before + 1);
    image->setTexture(43);
    EXPECT_EQ(image->name(), 43u);

    ExternalImage unshared(7, { 4, 4 }, 1);
    EXPECT_THROW(unshared.retainOnce(renderer), std::bad_weak_ptr);
    EXPECT_FALSE(unshared.isRetained());
}

// Web, album and profile pictures come from the network, where a small file can
// claim a huge picture. The size in the header is read first: past the engine's
// own limits (8192 on an edge, 4096 x 4096 in all) nothing is decoded.
TEST(ImageBridgeTest, PicturesPastTheEngineLimitsAreRefusedByTheirHeader)
{
    struct Case {
        const char* extension;
        int columns;
        int rows;
        bool decodes;
    };
    const Case cases[] = {
        // The edge limit
        { ".png", 8192, 1, true },
        { ".png", 8193, 1, false },
        { ".png", 1, 8193, false },
        { ".jpg", 8192, 8, true },
        { ".jpg", 8, 8193, false },
        { ".bmp", 8192, 1, true },
        { ".bmp", 8193, 1, false },
        // The pixel limit
        { ".png", 4096, 4096, true },
        { ".png", 4097, 4096, false },
        { ".png", 4096, 4097, false },
    };
    for (const Case& c : cases) {
        const cv::Mat picture(c.rows, c.columns, CV_8UC1, cv::Scalar(7));
        const cv::Mat decoded = decodeImage(encoded(picture, c.extension));
        EXPECT_EQ(!decoded.empty(), c.decodes) << c.extension << " " << c.columns << "x" << c.rows;
        if (c.decodes) {
            EXPECT_EQ(decoded.cols, c.columns);
            EXPECT_EQ(decoded.rows, c.rows);
        }
    }
}

// A JPEG's size stands in its frame header, after any other segments and
// stray bytes; the walk finds it where the decoder does.
TEST(ImageBridgeTest, AJpegFrameHeaderIsFoundPastOtherSegments)
{
    std::vector<std::uint8_t> small = encoded(cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), ".jpg");
    std::vector<std::uint8_t> large = encoded(cv::Mat(8, 8200, CV_8UC1, cv::Scalar(9)), ".jpg");
    // A comment segment and two stray bytes before the tables.
    const std::vector<std::uint8_t> extra = { 0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!', 0x12, 0x34 };
    for (auto* bytes : { &small, &large })
        bytes->insert(bytes->begin() + 2, extra.begin(), extra.end());
    EXPECT_EQ(decodeImage(small).cols, 8);
    EXPECT_TRUE(decodeImage(large).empty());
    // Cut before the frame header: no size, no picture.
    small.resize(24);
    EXPECT_TRUE(decodeImage(small).empty());
}

namespace {

// Every channel runs its own way, so a swapped channel order or a flipped picture shows.
cv::Mat gradient(int type)
{
    cv::Mat colour(48, 64, CV_8UC3);
    for (int row = 0; row < colour.rows; ++row)
        for (int column = 0; column < colour.cols; ++column)
            colour.at<cv::Vec3b>(row, column) = cv::Vec3b(static_cast<std::uint8_t>(column * 4),
                static_cast<std::uint8_t>(row * 5), static_cast<std::uint8_t>(255 - column * 3));
    cv::Mat out;
    switch (CV_MAT_CN(type)) {
    case 1:
        cv::cvtColor(colour, out, cv::COLOR_BGR2GRAY);
        break;
    case 4: {
        cv::cvtColor(colour, out, cv::COLOR_BGR2BGRA);
        cv::Mat alpha(out.rows, out.cols, CV_8UC1);
        for (int row = 0; row < out.rows; ++row)
            for (int column = 0; column < out.cols; ++column)
                alpha.at<std::uint8_t>(row, column) = static_cast<std::uint8_t>(row * 3 + column);
        cv::insertChannel(alpha, out, 3);
        break;
    }
    default:
        out = colour;
    }
    if (CV_MAT_DEPTH(type) == CV_16U)
        out.convertTo(out, CV_16U, 257.0, 3.0); // low bytes that an 8-bit decode would lose
    return out;
}

// A PNG of grey with alpha, which the picture library cannot write.
std::vector<std::uint8_t> greyAlphaPng()
{
    std::vector<std::uint8_t> pixels(48 * 64 * 2);
    for (std::size_t n = 0; n < pixels.size(); ++n)
        pixels[n] = static_cast<std::uint8_t>(n * 7);
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(pixels.data(), 64 * 2, 64, 48, 2, &length);
    std::vector<std::uint8_t> bytes(png, png + length);
    STBIW_FREE(png);
    return bytes;
}

} // namespace

// Pictures as the picture library's own codecs write them, decoded here and by the library's decoder:
// the same size, depth, channels and channel order, and the same pixels (lossless formats exactly,
// JPEG within the rounding in which two decoders differ). Decoded to colour, the same as the
// library's colour decode.
TEST(ImageBridgeTest, DecodingAgreesWithThePictureLibrarysDecoder)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int type; // what decodeImage gives
        double maxDifference;
    };
    const std::vector<int> progressive { cv::IMWRITE_JPEG_PROGRESSIVE, 1 };
    std::vector<std::uint8_t> progressiveJpeg;
    ASSERT_TRUE(cv::imencode(".jpg", gradient(CV_8UC3), progressiveJpeg, progressive));
    const Case cases[] = {
        { "PNG colour", encoded(gradient(CV_8UC3), ".png"), CV_8UC3, 0 },
        { "PNG with alpha", encoded(gradient(CV_8UC4), ".png"), CV_8UC4, 0 },
        { "PNG grey", encoded(gradient(CV_8UC1), ".png"), CV_8UC1, 0 },
        { "PNG grey with alpha", greyAlphaPng(), CV_8UC4, 0 },
        { "PNG 16-bit colour", encoded(gradient(CV_16UC3), ".png"), CV_16UC3, 0 },
        { "PNG 16-bit grey", encoded(gradient(CV_16UC1), ".png"), CV_16UC1, 0 },
        { "PNG 16-bit with alpha", encoded(gradient(CV_16UC4), ".png"), CV_16UC4, 0 },
        { "JPEG colour", encoded(gradient(CV_8UC3), ".jpg"), CV_8UC3, 4 },
        { "JPEG progressive", progressiveJpeg, CV_8UC3, 4 },
        { "JPEG grey", encoded(gradient(CV_8UC1), ".jpg"), CV_8UC1, 4 },
        { "BMP colour", encoded(gradient(CV_8UC3), ".bmp"), CV_8UC3, 0 },
        { "BMP grey", encoded(gradient(CV_8UC1), ".bmp"), CV_8UC1, 0 },
        { "BMP of 32 bits", encoded(gradient(CV_8UC4), ".bmp"), CV_8UC3, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cv::Mat reference = cv::imdecode(c.bytes, cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(reference.empty());
        const cv::Mat decoded = decodeImage(c.bytes);
        ASSERT_EQ(decoded.size(), reference.size());
        EXPECT_EQ(decoded.type(), c.type);
        ASSERT_EQ(decoded.type(), reference.type());
        EXPECT_LE(cv::norm(decoded, reference, cv::NORM_INF), c.maxDifference);

        const cv::Mat colourReference = cv::imdecode(c.bytes, cv::IMREAD_COLOR);
        const cv::Mat colour = decodeColourImage(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(colour.type(), CV_8UC3);
        ASSERT_EQ(colour.size(), colourReference.size());
        EXPECT_LE(cv::norm(colour, colourReference, cv::NORM_INF), c.maxDifference);
    }
}

// Damaged pictures decode to nothing, as the library's decoder gives nothing for them: cut short,
// cut before their picture data, with a broken table, or claiming a size their header check refuses.
TEST(ImageBridgeTest, DamagedPicturesDecodeToNothing)
{
    const std::vector<std::uint8_t> png = encoded(gradient(CV_8UC3), ".png");
    const std::vector<std::uint8_t> jpeg = encoded(gradient(CV_8UC3), ".jpg");
    const auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t length) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    };
    const auto markerAt = [](const std::vector<std::uint8_t>& bytes, std::uint8_t marker) {
        for (std::size_t at = 2; at + 1 < bytes.size(); ++at)
            if (bytes[at] == 0xFF && bytes[at + 1] == marker)
                return at;
        ADD_FAILURE() << "no marker " << int { marker };
        return std::size_t { 0 };
    };
    // A Huffman table whose sixteen code counts add up past its 256 entries.
    std::vector<std::uint8_t> overfullTable = jpeg;
    const std::size_t table = markerAt(jpeg, 0xC4);
    std::fill_n(overfullTable.begin() + static_cast<std::ptrdiff_t>(table + 5), 16, std::uint8_t { 0x40 });
    // A PNG whose header states no rows.
    std::vector<std::uint8_t> noRows = png;
    std::fill_n(noRows.begin() + 20, 4, std::uint8_t { 0 });

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        { "PNG cut in its picture data", cut(png, png.size() / 2) },
        { "PNG cut after its header", cut(png, 33) },
        { "PNG without rows", noRows },
        { "JPEG cut in its scan", cut(jpeg, jpeg.size() / 2) },
        { "JPEG cut before its scan", cut(jpeg, markerAt(jpeg, 0xDA)) },
        { "JPEG with an overfull table", overfullTable },
        { "BMP cut in its pixels", cut(encoded(gradient(CV_8UC3), ".bmp"), 200) },
        { "only a PNG signature", cut(png, 8) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decodeImage(c.bytes).empty());
        EXPECT_TRUE(decodeColourImage(c.bytes.data(), c.bytes.size()).empty());
    }
}

// The JPEG files made here as the library's decoder reads them back: the picture in its place and
// its colours in their order, grey kept as grey (in colour), alpha dropped, other depths saturated to
// 8 bits; two channels, or none, make no file.
TEST(ImageBridgeTest, EncodedJpegFilesReadBackAsThePictureEncoded)
{
    cv::Mat deep(48, 64, CV_16UC3, cv::Scalar(300, 100, 20)); // saturates to (255, 100, 20)
    struct Case {
        const char* what;
        cv::Mat picture;
        cv::Mat expected; // 8-bit blue-green-red
    };
    cv::Mat greyAsColour;
    cv::cvtColor(gradient(CV_8UC1), greyAsColour, cv::COLOR_GRAY2BGR);
    cv::Mat larger(60, 80, CV_8UC3, cv::Scalar(0, 0, 255));
    gradient(CV_8UC3).copyTo(larger(cv::Rect(8, 6, 64, 48)));
    const Case cases[] = {
        { "colour", gradient(CV_8UC3), gradient(CV_8UC3) },
        { "colour with alpha", gradient(CV_8UC4), gradient(CV_8UC3) },
        { "grey", gradient(CV_8UC1), greyAsColour },
        { "16 bits", deep, cv::Mat(48, 64, CV_8UC3, cv::Scalar(255, 100, 20)) },
        { "a part of a larger picture", larger(cv::Rect(8, 6, 64, 48)), gradient(CV_8UC3) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto jpeg = encodeJpeg(c.picture);
        ASSERT_NE(jpeg, nullptr);
        const cv::Mat back = cv::imdecode(*jpeg, cv::IMREAD_COLOR);
        ASSERT_EQ(back.size(), c.expected.size());
        // A quality-95 file of a smooth picture: a few levels at most, far from any swapped channel.
        EXPECT_LE(cv::norm(back, c.expected, cv::NORM_INF), 12.0);
        EXPECT_LT(cv::norm(back, c.expected, cv::NORM_L1) / static_cast<double>(back.total() * 3), 1.5);
        EXPECT_EQ(decodeImage(*jpeg).size(), c.expected.size());
    }
    EXPECT_EQ(encodeJpeg(cv::Mat(8, 8, CV_8UC2, cv::Scalar(1, 2))), nullptr);
    EXPECT_EQ(encodeJpeg(cv::Mat(1, 70000, CV_8UC1, cv::Scalar(1))), nullptr); // past JPEG's sides
}
