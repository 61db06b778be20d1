#include "kren/render/ImageBridge.h"

#include "engine/crypto/PayloadCheck.h"
#include "engine/file/FileFunctions.h"
#include "engine/file/Path.h"
#include "engine/render/Bitmap.h"
#include "engine/render/BitmapOps.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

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

} // namespace

cv::Mat decodeImageBytes(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes == nullptr || length == 0 || length > static_cast<std::size_t>(INT32_MAX))
        return cv::Mat();
    return guarded([&] {
        const cv::Mat raw(1, static_cast<int>(length), CV_8UC1, const_cast<std::uint8_t*>(bytes));
        return cv::imdecode(raw, cv::IMREAD_UNCHANGED);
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
