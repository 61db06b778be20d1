#include "kren/render/ImageBridge.h"

#include "engine/crypto/PayloadCheck.h"
#include "engine/file/FileFunctions.h"
#include "engine/file/Path.h"
#include "engine/render/Bitmap.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/StbImage.h"

#include <opencv2/imgproc.hpp>

// The JPEG writer, built here alone (static, so another copy elsewhere cannot clash).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kren::render {

namespace {

// OpenCV signals bad input by exception; here it is an empty result.
template<typename Work> cv::Mat guarded(Work work)
{
    try {
        return work();
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
}

bool hasArea(glm::ivec2 size)
{
    return size.x > 0 && size.y > 0;
}

// 8-bit blue, green, red (and alpha when there is one), whatever the
// decoder produced: one channel, two (grey and alpha), 16 bits or floats.
cv::Mat toEightBitColour(const cv::Mat& picture)
{
    cv::Mat eightBit = picture;
    switch (picture.depth()) {
    case CV_8U:
        break;
    case CV_8S:
        picture.convertTo(eightBit, CV_8U, 1.0, 128.0);
        break;
    case CV_16U:
        picture.convertTo(eightBit, CV_8U, 1.0 / 257.0);
        break;
    case CV_16S:
        picture.convertTo(eightBit, CV_8U, 1.0 / 257.0, 128.0);
        break;
    default: // floating point or 32-bit integers: taken as 0 to 1
        picture.convertTo(eightBit, CV_8U, 255.0);
        break;
    }
    cv::Mat colour;
    switch (eightBit.channels()) {
    case 1:
        cv::cvtColor(eightBit, colour, cv::COLOR_GRAY2BGR);
        return colour;
    case 2: {
        cv::Mat grey;
        cv::extractChannel(eightBit, grey, 0);
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
        return colour;
    }
    case 3:
    case 4:
        return eightBit;
    default:
        return cv::Mat();
    }
}

std::uint32_t bigEndian32(const std::uint8_t* at)
{
    return std::uint32_t { at[0] } << 24 | std::uint32_t { at[1] } << 16 | std::uint32_t { at[2] } << 8 | at[3];
}

std::uint32_t littleEndian32(const std::uint8_t* at)
{
    return std::uint32_t { at[3] } << 24 | std::uint32_t { at[2] } << 16 | std::uint32_t { at[1] } << 8 | at[0];
}

std::uint32_t littleEndian16(const std::uint8_t* at)
{
    return std::uint32_t { at[1] } << 8 | at[0];
}

enum class Format { png, jpeg, bmp };

struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    Format format = Format::png;
};

// The size a PNG's header chunk states; the decoder reads that chunk first.
std::optional<PictureSize> pngSize(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return PictureSize { bigEndian32(bytes + 16), bigEndian32(bytes + 20), Format::png };
}

// The size of a JPEG's first frame header, found by walking the segments as the
// decoder does (bytes between segments are skipped up to the next marker). A scan
// or the end before any frame header gives nothing.
std::optional<PictureSize> jpegSize(const std::uint8_t* bytes, std::size_t length)
{
    std::size_t at = 2;
    while (at + 1 < length) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2; // no segment body
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || at + 3 >= length)
            return std::nullopt;
        const std::size_t segment = std::size_t { bytes[at + 2] } << 8 | bytes[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (segment < 8 || at + 8 >= length)
                return std::nullopt;
            const std::int64_t height = std::int64_t { bytes[at + 5] } << 8 | bytes[at + 6];
            const std::int64_t width = std::int64_t { bytes[at + 7] } << 8 | bytes[at + 8];
            return PictureSize { width, height, Format::jpeg };
        }
        at += 2 + segment;
    }
    return std::nullopt;
}

// The size a BMP's info header states; a negative height is a picture stored top row first.
std::optional<PictureSize> bmpSize(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 26)
        return std::nullopt;
    const std::uint32_t header = littleEndian32(bytes + 14);
    if (header == 12)
        return PictureSize { std::int64_t { bytes[18] } | std::int64_t { bytes[19] } << 8,
            std::int64_t { bytes[20] } | std::int64_t { bytes[21] } << 8, Format::bmp };
    const auto width = static_cast<std::int32_t>(littleEndian32(bytes + 18));
    const auto height = static_cast<std::int32_t>(littleEndian32(bytes + 22));
    return PictureSize { std::abs(std::int64_t { width }), std::abs(std::int64_t { height }), Format::bmp };
}

// The picture's size from its header, read before the decoder allocates for it.
// Only the formats whose header is read here are decoded at all, as the engine's
// own decoder does: a picture of any other kind has no size to check.
std::optional<PictureSize> headerSize(const std::uint8_t* bytes, std::size_t length)
{
    static constexpr std::uint8_t png[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (length >= sizeof png && std::memcmp(bytes, png, sizeof png) == 0)
        return pngSize(bytes, length);
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return jpegSize(bytes, length);
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return bmpSize(bytes, length);
    return std::nullopt;
}

bool withinDecodeLimits(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= zek::render::maxDecodedEdge && height <= zek::render::maxDecodedEdge
        && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= zek::render::maxDecodedPixels;
}

// The channels a BMP keeps when decoded unchanged: grey for a palette of greys only, alpha only
// for 32 bits with bit fields, blue-green-red otherwise. A palette cut short counts as colour.
int bmpChannels(const std::uint8_t* bytes, std::size_t length)
{
    const std::uint32_t header = littleEndian32(bytes + 14);
    const bool core = header == 12; // the oldest header: 16-bit sizes, three-byte palette entries
    if (length < (core ? 26U : 34U))
        return 3;
    const std::uint32_t bits = littleEndian16(bytes + (core ? 24 : 28));
    const std::uint32_t compression = core ? 0 : littleEndian32(bytes + 30);
    if (bits > 8)
        return bits == 32 && compression != 0 ? 4 : 3;
    std::uint32_t entries = 1U << bits;
    if (!core && length >= 50 && littleEndian32(bytes + 46) != 0)
        entries = std::min<std::uint32_t>(littleEndian32(bytes + 46), 256);
    const std::size_t entrySize = core ? 3 : 4;
    const std::size_t palette = 14 + std::size_t { header };
    if (header > length || palette + entries * entrySize > length)
        return 3;
    for (std::uint32_t n = 0; n < entries; ++n) {
        const std::uint8_t* entry = bytes + palette + n * entrySize;
        if (entry[0] != entry[1] || entry[0] != entry[2])
            return 3;
    }
    return 1;
}

// Whether a BMP stored without run-length coding holds all its rows, which the picture library
// insisted on (the engine's decoder reads zeros past the end).
bool bmpComplete(const std::uint8_t* bytes, std::size_t length, const PictureSize& size)
{
    if (size.format != Format::bmp)
        return true;
    const std::uint32_t header = littleEndian32(bytes + 14);
    const bool core = header == 12;
    if (length < (core ? 26U : 34U))
        return false;
    const std::uint64_t bits = littleEndian16(bytes + (core ? 24 : 28));
    const std::uint32_t compression = core ? 0 : littleEndian32(bytes + 30);
    if (compression == 1 || compression == 2)
        return true; // run-length coded: the decoder stops at the end of its data
    const std::uint64_t rowBytes = (bits * static_cast<std::uint64_t>(size.width) + 31) / 32 * 4;
    const std::uint64_t pixels = littleEndian32(bytes + 10);
    return pixels + rowBytes * static_cast<std::uint64_t>(size.height) <= length;
}

struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

// The decoder's red-green-blue order as the picture library's blue-green-red, in a picture of its own.
cv::Mat fromDecoder(const cv::Mat& decoded, bool greyWithAlpha)
{
    cv::Mat picture;
    switch (decoded.channels()) {
    case 1:
        return decoded.clone();
    case 2:
        if (greyWithAlpha) {
            picture.create(decoded.rows, decoded.cols, CV_MAKETYPE(decoded.depth(), 4));
            const int pairs[] = { 0, 0, 0, 1, 0, 2, 1, 3 };
            cv::mixChannels(&decoded, 1, &picture, 1, pairs, 4);
        } else {
            cv::extractChannel(decoded, picture, 0);
        }
        return picture;
    case 3:
        cv::cvtColor(decoded, picture, cv::COLOR_RGB2BGR);
        return picture;
    case 4:
        cv::cvtColor(decoded, picture, cv::COLOR_RGBA2BGRA);
        return picture;
    default:
        return cv::Mat();
    }
}

// Decoded with the engine's decoder as the picture library decoded "unchanged": a PNG keeps its
// channels and 16 bits (grey with alpha becomes blue-green-red-alpha, a grey made transparent by a
// key colour stays grey), a JPEG is grey or colour, a BMP as bmpChannels says.
cv::Mat decodeUnchanged(const std::uint8_t* bytes, std::size_t length, Format format)
{
    const int size = static_cast<int>(length);
    int width = 0;
    int height = 0;
    int channels = 0;
    int wanted = 0;
    int depth = CV_8U;
    bool greyWithAlpha = false;
    std::unique_ptr<void, StbFree> pixels;
    if (format == Format::png) {
        if (length < 26)
            return cv::Mat();
        greyWithAlpha = bytes[25] == 4; // the header's colour type
        if (stbi_is_16_bit_from_memory(bytes, size) != 0) {
            depth = CV_16U;
            pixels.reset(stbi_load_16_from_memory(bytes, size, &width, &height, &channels, 0));
        }
    } else if (format == Format::bmp) {
        wanted = bmpChannels(bytes, length);
    }
    if (depth == CV_8U)
        pixels.reset(stbi_load_from_memory(bytes, size, &width, &height, &channels, wanted));
    if (!pixels || !withinDecodeLimits(width, height))
        return cv::Mat();
    if (wanted != 0)
        channels = wanted;
    if (channels < 1 || channels > 4)
        return cv::Mat();
    return fromDecoder(cv::Mat(height, width, CV_MAKETYPE(depth, channels), pixels.get()), greyWithAlpha);
}

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* from = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), from, from + size);
}

// The picture library's default JPEG quality, which the pictures sent and cached were made with.
constexpr int kJpegQuality = 95;
// A JPEG frame header holds 16-bit sides; the writer does not check them.
constexpr int kMaxJpegSide = 65535;

// The size a picture's header claims, once every check before decoding holds. Pictures come from
// the network: a small file may claim a huge picture. The engine's own checks come next (its
// decoder's tables among them).
std::optional<PictureSize> checkedSize(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes == nullptr || length == 0 || length > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    const std::optional<PictureSize> size = headerSize(bytes, length);
    if (!size || !withinDecodeLimits(size->width, size->height) || !zek::render::pictureSize(bytes, length)
        || !bmpComplete(bytes, length, *size))
        return std::nullopt;
    return size;
}

} // namespace

cv::Mat decodeImageBytes(const std::uint8_t* bytes, std::size_t length)
{
    const std::optional<PictureSize> size = checkedSize(bytes, length);
    if (!size)
        return cv::Mat();
    cv::Mat picture = guarded([&] { return decodeUnchanged(bytes, length, size->format); });
    // The decoder must agree with the header it was checked by.
    if (picture.cols != size->width || picture.rows != size->height)
        return cv::Mat();
    return picture;
}

cv::Mat decodeColourImage(const std::uint8_t* bytes, std::size_t length)
{
    const std::optional<PictureSize> size = checkedSize(bytes, length);
    if (!size)
        return cv::Mat();
    return guarded([&] {
        int width = 0;
        int height = 0;
        int channels = 0;
        const std::unique_ptr<void, StbFree> pixels(
            stbi_load_from_memory(bytes, static_cast<int>(length), &width, &height, &channels, 3));
        if (!pixels || width != size->width || height != size->height)
            return cv::Mat();
        return fromDecoder(cv::Mat(height, width, CV_8UC3, pixels.get()), false);
    });
}

cv::Mat decodeImage(const std::vector<std::uint8_t>& bytes)
{
    return decodeImageBytes(bytes.data(), bytes.size());
}

cv::Mat loadImageFile(const std::string& path, const zek::crypto::PayloadSettings& settings)
{
    std::vector<std::uint8_t> bytes;
    if (!zek::file::readAll(path, bytes) || bytes.empty())
        return cv::Mat();
    if (zek::crypto::verifyAndDecryptPayload(zek::file::fileStem(path), bytes, settings) < 0)
        return cv::Mat();
    return decodeImage(bytes);
}

cv::Mat cropResize(const cv::Mat& source, glm::ivec2 size)
{
    if (source.empty() || !hasArea(size))
        return cv::Mat();
    const double scale
        = std::max(static_cast<double>(size.y) / source.rows, static_cast<double>(size.x) / source.cols);
    const int height = std::clamp(static_cast<int>(size.y / scale), 1, source.rows);
    const int width = std::clamp(static_cast<int>(size.x / scale), 1, source.cols);
    const cv::Rect crop((source.cols - width) / 2, (source.rows - height) / 2, width, height);
    return guarded([&] {
        cv::Mat out;
        cv::resize(source(crop), out, cv::Size(size.x, size.y), 0.0, 0.0, cv::INTER_CUBIC);
        return out;
    });
}

std::shared_ptr<Image> makeImage(const cv::Mat& source, glm::ivec2 size)
{
    if (source.empty() || source.total() == 0)
        return nullptr;
    cv::Mat picture = cropResize(source, size);
    if (picture.empty())
        return nullptr;
    return std::make_shared<Image>(std::move(picture));
}

std::shared_ptr<Image> makeResizedImage(const cv::Mat& source, glm::ivec2 size)
{
    if (source.empty() || !hasArea(size))
        return nullptr;
    cv::Mat picture = guarded([&] {
        cv::Mat out;
        cv::resize(source, out, cv::Size(size.x, size.y), 0.0, 0.0, cv::INTER_CUBIC);
        return out;
    });
    if (picture.empty())
        return nullptr;
    return std::make_shared<Image>(std::move(picture));
}

std::shared_ptr<zek::render::Bitmap> matToBitmap(const cv::Mat& picture)
{
    if (picture.empty() || picture.total() == 0)
        return nullptr;
    // The engine's texture limits: a larger picture could not be uploaded.
    if (picture.cols > zek::render::maxDecodedEdge || picture.rows > zek::render::maxDecodedEdge
        || picture.total() > zek::render::maxDecodedPixels)
        return nullptr;
    const cv::Mat colour = guarded([&] { return toEightBitColour(picture); });
    if (colour.empty())
        return nullptr;
    const std::shared_ptr<zek::render::Bitmap> bitmap = zek::render::makeBitmap({ colour.cols, colour.rows });
    const std::size_t step = colour.elemSize();
    for (int row = 0; row < colour.rows; ++row) {
        const std::uint8_t* source = colour.ptr<std::uint8_t>(row);
        for (int column = 0; column < colour.cols; ++column, source += step)
            bitmap->at(column, row) = zek::render::Pixel { source[2], source[1], source[0], 255 };
    }
    return bitmap;
}

std::shared_ptr<std::vector<std::uint8_t>> encodeJpeg(const cv::Mat& picture)
{
    if (picture.empty())
        return nullptr;
    // Grey, colour, or colour with an alpha that JPEG cannot keep; other depths are brought to
    // 8 bits as they are (saturated, not scaled).
    const int channels = picture.channels();
    if ((channels != 1 && channels != 3 && channels != 4) || picture.cols > kMaxJpegSide
        || picture.rows > kMaxJpegSide)
        return nullptr;
    const cv::Mat rgb = guarded([&] {
        cv::Mat eightBit = picture;
        if (picture.depth() != CV_8U)
            picture.convertTo(eightBit, CV_8U);
        cv::Mat out;
        if (channels == 1)
            out = eightBit.isContinuous() ? eightBit : eightBit.clone();
        else
            cv::cvtColor(eightBit, out, channels == 4 ? cv::COLOR_BGRA2RGB : cv::COLOR_BGR2RGB);
        return out;
    });
    if (rgb.empty())
        return nullptr;
    std::vector<std::uint8_t> out;
    out.reserve(4 * 1024 * 1024);
    if (stbi_write_jpg_to_func(&appendBytes, &out, rgb.cols, rgb.rows, rgb.channels(), rgb.data, kJpegQuality) == 0
        || out.empty())
        return nullptr;
    return std::make_shared<std::vector<std::uint8_t>>(out.begin(), out.end());
}

} // namespace kren::render
