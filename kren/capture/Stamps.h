#pragma once

// Stamps: small pictures that follow the faces the capture found. Overlay
// stamps are drawn with their alpha over a square half a face width larger
// than the face on every side; distortion stamps remap that square through a
// displacement map (red: source column, green: source row, in the map's
// 0..127 space) and paste it back, opaque. Before any face was found they
// change nothing.
//
// Threads: the capture thread only.

#include "kren/capture/Filter.h"

#include <opencv2/core/types.hpp>

#include <array>
#include <cstdint>
#include <memory>

namespace kren::capture {

// The filter-list value of stamp n: (n & 255) + 5.
constexpr int stampSlot(std::uint8_t n)
{
    return (n & 255) + 5;
}

// The square around a face: x - m, y - m, x + w + m, y + w + m with
// m = int(w * 0.5); the face's width serves in both directions.
struct StampSquare {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
StampSquare stampSquare(const cv::Rect& face);

// Draws `overlay` (3 channels, taken as opaque, or 4 with alpha) warped onto
// the four destination points (for its corners top-left, top-right,
// bottom-right, bottom-left) over `background` (8-bit, 3 channels), into
// `output`. Any other overlay or background is handed back unchanged.
cv::Mat& warpOverlay(cv::Mat& output, const cv::Mat& background, const cv::Mat& overlay,
    const std::array<cv::Point2f, 4>& destination);

class StampFilter : public Filter {
public:
    // `picture` is kept as it is (cloned by the caller when it is shared).
    StampFilter(const FaceSource& owner, cv::Mat picture);

    // A copy of the input with the stamp placed on every face, in detection
    // order.
    cv::Mat& apply(cv::Mat& output, const cv::Mat& input) override;
    // One face: the stamp picture drawn over the face's square.
    virtual cv::Mat& placeStamp(cv::Mat& output, const cv::Mat& input, const cv::Rect& face);

protected:
    const cv::Mat& picture() const { return m_picture; }

private:
    cv::Mat m_picture;
};

class DistortionStamp final : public StampFilter {
public:
    enum class Interpolation : int { nearest = 0, linear = 1 };

    DistortionStamp(const FaceSource& owner, cv::Mat map, Interpolation interpolation);
    cv::Mat& placeStamp(cv::Mat& output, const cv::Mat& input, const cv::Rect& face) override;

private:
    Interpolation m_interpolation;
};

// The ten stamps of the built-in pictures, for filter slots 6 to 15: three
// distortion stamps (linear, linear, nearest), then seven overlays.
std::array<std::unique_ptr<Filter>, 10> createStamps(const FaceSource& owner);

} // namespace kren::capture
