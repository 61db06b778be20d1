#include "kren/render/ImageBridge.h"

#include "engine/crypto/PayloadCheck.h"
#include "engine/file/FileFunctions.h"
#include "engine/file/Path.h"
#include "engine/render/Bitmap.h"
#include "engine/render/BitmapOps.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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

struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The size a PNG's header chunk states; the decoder reads that chunk first.
std::optional<PictureSize> pngSize(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return PictureSize { bigEndian32(bytes + 16), bigEndian32(bytes + 20) };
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
            return PictureSize { width, height };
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
            std::int64_t { bytes[20] } | std::int64_t { bytes[21] } << 8 };
    const auto width = static_cast<std::int32_t>(littleEndian32(bytes + 18));
    const auto height = static_cast<std::int32_t>(littleEndian32(bytes + 22));
    return PictureSize { std::abs(std::int64_t { width }), std::abs(std::int64_t { height }) };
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

} // namespace

cv::Mat decodeImageBytes(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes == nullptr || length == 0 || length > static_cast<std::size_t>(INT32_MAX))
        return cv::Mat();
    // Pictures come from the network: a small file may claim a huge picture.
    const std::optional<PictureSize> size = headerSize(bytes, length);
    if (!size || !withinDecodeLimits(size->width, size->height))
        return cv::Mat();
    cv::Mat picture = guarded([&] {
        const cv::Mat raw(1, static_cast<int>(length), CV_8UC1, const_cast<std::uint8_t*>(bytes));
        return cv::imdecode(raw, cv::IMREAD_UNCHANGED);
    });
    // The decoder must agree with the header it was checked by.
    if (!withinDecodeLimits(picture.cols, picture.rows))
        return cv::Mat();
    return picture;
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
    std::vector<std::uint8_t> out;
    out.reserve(4 * 1024 * 1024);
    bool encoded = false;
    try {
        encoded = cv::imencode(".jpg", picture, out);
    } catch (const cv::Exception&) {
        encoded = false;
    }
    if (!encoded)
        return nullptr;
    return std::make_shared<std::vector<std::uint8_t>>(out.begin(), out.end());
}

} // namespace kren::render
