#pragma once

// The pictures the capture code carries with it, drawn in code when first
// asked for (thread-safe) and never changed afterwards: the screen-tone
// pattern, the still picture shown when there is neither a camera picture
// nor a profile picture, and the ten stamp pictures. Callers that change a
// picture clone it first.

#include <opencv2/core/mat.hpp>

namespace kren::capture {

// 320 x 240, 8-bit grey: a dot screen (dark dots on white, period 4).
const cv::Mat& tonePattern();
// 320 x 240, 8-bit blue-green-red with alpha: a grey head-and-shoulders
// outline on a light, opaque background.
const cv::Mat& defaultStillPicture();

constexpr int kStampCount = 10;
constexpr int kDistortionStampCount = 3;
// Stamp n (0 to 9), 128 x 128. Stamps 0 to 2 are displacement maps of three
// channels (red: source column, green: source row, both 0 to 127): a bulge,
// a pinch and a mirror of the left half. Stamps 3 to 9 are overlays with
// alpha, transparent outside their shape. Empty for any other n.
const cv::Mat& stampPicture(int n);

} // namespace kren::capture
