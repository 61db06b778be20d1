#pragma once
// The seat picture record as the binary store keeps it: the focus point (two big-endian signed
// words, in pixels of the picture), the uploader's flag word (skipped), then the picture as JPEG.
// The bytes come from other players, so only a JPEG whose header declares a picture within
// `maxPictureSide` on both sides is decoded, and the focus point is clamped into the picture.
//
// Any thread.

#include <opencv2/core/mat.hpp>

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kren::battle {

struct PictureRecord {
    glm::ivec2 focus { 0, 0 };
    // Empty when the picture bytes are not a bounded JPEG or do not decode.
    cv::Mat picture;
};

inline constexpr std::size_t pictureRecordHead = 12;
inline constexpr int maxPictureSide = 1024;

// The (width, height) a JPEG's frame header declares; none when the bytes are not a JPEG or end
// before a frame header.
std::optional<glm::ivec2> jpegSize(const std::uint8_t* bytes, std::size_t length);

// None for a record of 12 bytes or less (no picture).
std::optional<PictureRecord> readPictureRecord(const std::vector<std::uint8_t>& record);

} // namespace kren::battle
