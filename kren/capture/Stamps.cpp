/*
 * Draws pictures onto faces, or bends the image around them. StampFilter::apply walks the faces
 * its owner found and passes the result of one placement on as the input of the next, so later
 * faces lie on top. The virtual placeStamp decides what is drawn: the plain stamp warps its
 * picture into a square around the face, while the distortion stamp treats its picture as a table
 * of source positions, rearranges the frame's own pixels by it and warps those back. Both end in
 * warpOverlay, which does the blending.
 */
#include "kren/capture/Stamps.h"

#include "kren/capture/BuiltinPictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kren::capture {

namespace {

constexpr int kMapSide = 128;

// The square's right and bottom are exclusive, hence the minus one to reach the last pixel. The
// order, clockwise from top left, must match the overlay corners in warpOverlay, or the picture
// would come out turned or mirrored.
std::array<cv::Point2f, 4> squareCorners(const StampSquare& square)
{
    const auto left = static_cast<float>(square.left);
    const auto top = static_cast<float>(square.top);
    const auto right = static_cast<float>(square.right - 1);
    const auto bottom = static_cast<float>(square.bottom - 1);
    return { cv::Point2f(left, top), cv::Point2f(right, top), cv::Point2f(right, bottom),
        cv::Point2f(left, bottom) };
}

} // namespace

// Half the face width is added on each side, and the face height is ignored so that the result is
// square. A face at (100, 80) that is 60 wide has a margin of 30 and gives 70, 50, 190, 170, a
// side of 120. The square may reach outside the frame.
StampSquare stampSquare(const cv::Rect& face)
{
    const int margin = static_cast<int>(face.width * 0.5);
    return { face.x - margin, face.y - margin, face.x + face.width + margin, face.y + face.width + margin };
}

cv::Mat& warpOverlay(cv::Mat& output, const cv::Mat& background, const cv::Mat& overlay,
    const std::array<cv::Point2f, 4>& destination)
{
    if (background.empty() || background.type() != CV_8UC3 || overlay.empty() || overlay.depth() != CV_8U
        || overlay.cols < 2 || overlay.rows < 2) {
        output = background;
        return output;
    }
    cv::Mat withAlpha;
    if (overlay.channels() == 3)
        cv::cvtColor(overlay, withAlpha, cv::COLOR_BGR2BGRA);
    else if (overlay.channels() == 4)
        withAlpha = overlay.clone();
    else {
        output = background;
        return output;
    }
    const auto lastColumn = static_cast<float>(withAlpha.cols - 1);
    const auto lastRow = static_cast<float>(withAlpha.rows - 1);
    const cv::Point2f corners[4]
        = { { 0.0F, 0.0F }, { lastColumn, 0.0F }, { lastColumn, lastRow }, { 0.0F, lastRow } };
    // A destination without area (a face of no size) draws nothing.
    double twiceArea = 0.0;
    // The shoelace sum gives twice the signed area. A face one pixel wide has no margin, its four
    // corners coincide and the sum is 0, so the frame is passed on as it is.
    for (std::size_t k = 0; k < destination.size(); ++k) {
        const cv::Point2f& a = destination[k];
        const cv::Point2f& b = destination[(k + 1) % destination.size()];
        twiceArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (std::abs(twiceArea) < 1.0) {
        output = background;
        return output;
    }
    cv::Mat transform;
    try {
        transform = cv::getPerspectiveTransform(corners, destination.data());
    } catch (const cv::Exception&) {
        // Degenerate destination (a face without area): nothing to draw.
        output = background;
        return output;
    }
    // Starting from zeros matters: BORDER_TRANSPARENT leaves pixels that the overlay does not
    // reach untouched, so they keep alpha 0 and the background shows there.
    cv::Mat warped = cv::Mat::zeros(background.size(), withAlpha.type());
    cv::warpPerspective(withAlpha, warped, transform, warped.size(), cv::INTER_CUBIC, cv::BORDER_TRANSPARENT);

    cv::Mat result(background.size(), CV_8UC3);
    for (int row = 0; row < result.rows; ++row) {
        const cv::Vec4b* over = warped.ptr<cv::Vec4b>(row);
        const cv::Vec3b* under = background.ptr<cv::Vec3b>(row);
        cv::Vec3b* target = result.ptr<cv::Vec3b>(row);
        for (int column = 0; column < result.cols; ++column) {
            const int alpha = over[column][3];
            for (int channel = 0; channel < 3; ++channel) {
                // Adding 127 before the division rounds to the nearest value. Overlay 200 on
                // background 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
                target[column][channel] = static_cast<std::uint8_t>(
                    (over[column][channel] * alpha + under[column][channel] * (255 - alpha) + 127) / 255);
            }
        }
    }
    output = result;
    return output;
}

StampFilter::StampFilter(const FaceSource& owner, cv::Mat picture)
    : Filter(owner)
    , m_picture(std::move(picture))
{
}

cv::Mat& StampFilter::apply(cv::Mat& output, const cv::Mat& input)
{
    // With no faces the output is this copy, so it does not share pixels with the input.
    cv::Mat stamped = input.clone();
    for (const cv::Rect& face : faces()) {
        cv::Mat placed;
        placeStamp(placed, stamped, face);
        stamped = placed;
    }
    output = stamped;
    return output;
}

cv::Mat& StampFilter::placeStamp(cv::Mat& output, const cv::Mat& input, const cv::Rect& face)
{
    return warpOverlay(output, input, m_picture, squareCorners(stampSquare(face)));
}

DistortionStamp::DistortionStamp(const FaceSource& owner, cv::Mat map, Interpolation interpolation)
    : StampFilter(owner, std::move(map))
    , m_interpolation(interpolation)
{
}

cv::Mat& DistortionStamp::placeStamp(cv::Mat& output, const cv::Mat& input, const cv::Rect& face)
{
    const cv::Mat& map = picture();
    const StampSquare square = stampSquare(face);
    const int width = square.right - square.left;
    const int height = square.bottom - square.top;
    if (input.empty() || input.type() != CV_8UC3 || map.empty() || map.type() != CV_8UC3 || width < 2
        || height < 2) {
        output = input;
        return output;
    }

    // The square as it is in the frame; what lies outside the frame is grey.
    cv::Mat canvas(height, width, CV_8UC3, cv::Scalar(127, 127, 127));
    // The copy is limited to the part inside the frame and shifted to its place in the square:
    // with a left edge of -20, frame column 0 lands in canvas column 20.
    const cv::Rect region(square.left, square.top, width, height);
    const cv::Rect inside = region & cv::Rect(0, 0, input.cols, input.rows);
    if (inside.area() > 0)
        input(inside).copyTo(canvas(inside - region.tl()));
    // The loops below overwrite the canvas while reading arbitrary positions, so they need an
    // unchanged copy to read from.
    cv::Mat original = canvas.clone();

    // A large square keeps its resolution and the map is enlarged to fit. Its entries count in
    // steps of 1/128 of the side, green for the row and red for the column: in a square 256 wide,
    // red 100 reads column 200, and red 200 would give 400 and is held at 255.
    if (width > kMapSide || height > kMapSide) {
        cv::Mat scaledMap;
        cv::resize(map, scaledMap, cv::Size(width, height), 0, 0,
            m_interpolation == Interpolation::linear ? cv::INTER_LINEAR : cv::INTER_NEAREST);
        const float rowScale = static_cast<float>(height) * (1.0F / kMapSide);
        const float columnScale = static_cast<float>(width) * (1.0F / kMapSide);
        for (int row = 0; row < height; ++row) {
            const cv::Vec3b* source = scaledMap.ptr<cv::Vec3b>(row);
            cv::Vec3b* target = canvas.ptr<cv::Vec3b>(row);
            for (int column = 0; column < width; ++column) {
                const int fromRow = std::min(static_cast<int>(rowScale * source[column][1]), height - 1);
                const int fromColumn = std::min(static_cast<int>(columnScale * source[column][2]), width - 1);
                target[column] = original.at<cv::Vec3b>(fromRow, fromColumn);
            }
        }
    } else {
        // A small square is stretched to the map's side instead, so entries serve directly as
        // positions, held at 127.
        cv::resize(canvas, canvas, cv::Size(kMapSide, kMapSide), 0, 0, cv::INTER_LINEAR);
        cv::resize(original, original, cv::Size(kMapSide, kMapSide), 0, 0, cv::INTER_LINEAR);
        const cv::Mat sized = map.rows == kMapSide && map.cols == kMapSide ? map : cv::Mat();
        cv::Mat fitted = sized;
        // Nearest neighbour keeps the entries as stored, without blending two positions into a
        // third.
        if (fitted.empty())
            cv::resize(map, fitted, cv::Size(kMapSide, kMapSide), 0, 0, cv::INTER_NEAREST);
        for (int row = 0; row < kMapSide; ++row) {
            const cv::Vec3b* source = fitted.ptr<cv::Vec3b>(row);
            cv::Vec3b* target = canvas.ptr<cv::Vec3b>(row);
            for (int column = 0; column < kMapSide; ++column) {
                const int fromRow = std::min<int>(source[column][1], kMapSide - 1);
                const int fromColumn = std::min<int>(source[column][2], kMapSide - 1);
                target[column] = original.at<cv::Vec3b>(fromRow, fromColumn);
            }
        }
    }
    // The canvas has three channels, so warpOverlay gives it full alpha and it replaces the
    // square, shrunk back from 128 where it was stretched.
    return warpOverlay(output, input, canvas, squareCorners(square));
}

std::array<std::unique_ptr<Filter>, 10> createStamps(const FaceSource& owner)
{
    using Interpolation = DistortionStamp::Interpolation;
    // Indexed by stamp number, so the distortion stamps must be the first pictures and keep this
    // order.
    constexpr Interpolation modes[kDistortionStampCount]
        = { Interpolation::linear, Interpolation::linear, Interpolation::nearest };
    std::array<std::unique_ptr<Filter>, 10> stamps;
    for (int n = 0; n < kStampCount; ++n) {
        // The clone gives each stamp pixels of its own, apart from the built-in picture.
        cv::Mat picture = stampPicture(n).clone();
        if (n < kDistortionStampCount)
            stamps[static_cast<std::size_t>(n)]
                = std::make_unique<DistortionStamp>(owner, std::move(picture), modes[n]);
        else
            stamps[static_cast<std::size_t>(n)] = std::make_unique<StampFilter>(owner, std::move(picture));
    }
    return stamps;
}

} // namespace kren::capture
