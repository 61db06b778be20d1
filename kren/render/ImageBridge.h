#pragma once

// Free functions between OpenCV pictures and the rest of the program:
// decoding bytes and checked image files, cropping and scaling, engine
// bitmaps for texture upload, and JPEG for the network and the album cache.
// Any thread; every failure is an empty picture or an empty pointer.

#include "engine/crypto/PayloadSettings.h"
#include "kren/render/Image.h"

#include <opencv2/core/mat.hpp>

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zek::render {
class Bitmap;
}

namespace kren::render {

// Decoded unchanged (alpha, channels and depth kept), in blue-green-red order;
// empty when the bytes are no picture. Only PNG, JPEG and BMP are decoded, and
// only when the size their header states is within the engine's limits
// (zek::render::maxDecodedEdge and maxDecodedPixels) and the engine's decoder
// checks pass: the header is read first, so a picture past them costs nothing.
// A PNG of grey with alpha gives blue-green-red-alpha; a JPEG gives grey or
// blue-green-red; a BMP gives grey for a grey palette, alpha only for 32-bit
// bit fields.
cv::Mat decodeImage(const std::vector<std::uint8_t>& bytes);
cv::Mat decodeImageBytes(const std::uint8_t* bytes, std::size_t length);
// The same checks, decoded to 8-bit blue-green-red whatever the file holds.
cv::Mat decodeColourImage(const std::uint8_t* bytes, std::size_t length);
// A checked ".bin" picture file (the key is the file's stem): read whole,
// checked and deciphered, decoded unchanged; empty when the file is missing
// or fails the check.
cv::Mat loadImageFile(const std::string& path,
    const zek::crypto::PayloadSettings& settings = zek::crypto::PayloadSettings::defaults());

// The largest centred part of `source` with the target's aspect, scaled to
// exactly `size` (bicubic). Empty for an empty source or a target without
// area.
cv::Mat cropResize(const cv::Mat& source, glm::ivec2 size);
std::shared_ptr<Image> makeImage(const cv::Mat& source, glm::ivec2 size);
// The whole source scaled to `size` (bicubic), without cropping; empty
// pointer for an empty source or a target without area.
std::shared_ptr<Image> makeResizedImage(const cv::Mat& source, glm::ivec2 size);

// Red, green, blue from the picture, alpha 255. Pictures of one channel or
// more than 8 bits are brought to 8-bit colour first. Empty for no picture.
std::shared_ptr<zek::render::Bitmap> matToBitmap(const cv::Mat& picture);

// The picture as a JPEG file at quality 95: grey, blue-green-red, or
// blue-green-red-alpha without its alpha (other depths saturated to 8 bits),
// always written as colour; empty pointer for other channel counts, sides
// past 65535 or when encoding fails.
std::shared_ptr<std::vector<std::uint8_t>> encodeJpeg(const cv::Mat& picture);

} // namespace kren::render
