#include "kren/capture/BuiltinPictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kren::capture {

namespace {

constexpr int kStampSide = 128;

cv::Mat makeTonePattern()
{
    cv::Mat pattern(240, 320, CV_8UC1, cv::Scalar(255));
    for (int row = 0; row < pattern.rows; ++row) {
        for (int column = 0; column < pattern.cols; ++column) {
            // One black pixel per 4 x 4 cell, at rows and columns 1, 5, 9 and so on.
            const bool dot = row % 4 == 1 && column % 4 == 1;
            pattern.at<std::uint8_t>(row, column) = dot ? 0 : 255;
        }
    }
    return pattern;
}

cv::Mat makeStillPicture()
{
    cv::Mat picture(240, 320, CV_8UC4, cv::Scalar(236, 232, 228, 255));
    const cv::Scalar figure(150, 144, 140, 255);
    // Angles 180 to 360 give the upper half of the ellipse, since y grows downwards. Its centre
    // lies below the last row, 239, so the shoulders start at row 180 and run out of the picture.
    cv::ellipse(
        picture, cv::Point(160, 250), cv::Size(110, 70), 0, 180, 360, figure, cv::FILLED, cv::LINE_AA);
    cv::circle(picture, cv::Point(160, 110), 52, figure, cv::FILLED, cv::LINE_AA);
    return picture;
}

// A map whose pixel (row, column) names the source pixel (row, column) of
// `source`, both in the 0..127 space of the stamp.
template<typename Source> cv::Mat makeDisplacementMap(Source source)
{
    cv::Mat map(kStampSide, kStampSide, CV_8UC3);
    for (int row = 0; row < kStampSide; ++row) {
        for (int column = 0; column < kStampSide; ++column) {
            const cv::Point2d from = source(row, column);
            // Rounding and then clamping to 0..127 keeps the source inside the stamp and lets each
            // coordinate fit a byte.
            const int sourceColumn = std::clamp(static_cast<int>(std::lround(from.x)), 0, kStampSide - 1);
            const int sourceRow = std::clamp(static_cast<int>(std::lround(from.y)), 0, kStampSide - 1);
            map.at<cv::Vec3b>(row, column)
                = cv::Vec3b(0, static_cast<std::uint8_t>(sourceRow), static_cast<std::uint8_t>(sourceColumn));
        }
    }
    return map;
}

// Radial remap around the centre: a source radius of r * (r / R)^power.
cv::Mat makeRadialMap(double power)
{
    const double centre = (kStampSide - 1) / 2.0;
    return makeDisplacementMap([&](int row, int column) {
        const double dx = column - centre;
        const double dy = row - centre;
        const double radius = std::sqrt(dx * dx + dy * dy);
        // Pixels outside the inscribed circle stay put; at its rim the scale is 1, so the two
        // regions join without a step. The lower bound keeps pow from raising 0 to a negative
        // exponent when power is below 1.
        if (radius < 1e-9 || radius > centre)
            return cv::Point2d(column, row);
        // At half the rim radius, 31.75, the ratio is 0.5: power 1.6 gives 0.5^0.6 = 0.66 and a
        // source radius of about 21, power 0.6 gives 0.5^-0.4 = 1.32 and about 42.
        const double scale = std::pow(radius / centre, power - 1.0);
        return cv::Point2d(centre + dx * scale, centre + dy * scale);
    });
}

cv::Mat makeMirrorMap()
{
    return makeDisplacementMap([](int row, int column) {
        // Column 100 fetches from column 27 and column 127 from column 0.
        return cv::Point2d(column < kStampSide / 2 ? column : kStampSide - 1 - column, row);
    });
}

cv::Mat transparentStamp()
{
    return cv::Mat(kStampSide, kStampSide, CV_8UC4, cv::Scalar(0, 0, 0, 0));
}

cv::Mat makeGlasses()
{
    cv::Mat stamp = transparentStamp();
    const cv::Scalar frame(20, 20, 20, 255);
    cv::circle(stamp, cv::Point(44, 56), 16, frame, 4, cv::LINE_AA);
    cv::circle(stamp, cv::Point(84, 56), 16, frame, 4, cv::LINE_AA);
    // The bridge spans the gap between the rims: 44 + 16 = 60 to 84 - 16 = 68.
    cv::line(stamp, cv::Point(60, 54), cv::Point(68, 54), frame, 4, cv::LINE_AA);
    return stamp;
}

cv::Mat makeMoustache()
{
    cv::Mat stamp = transparentStamp();
    const cv::Scalar hair(30, 40, 60, 255);
    cv::ellipse(stamp, cv::Point(52, 92), cv::Size(14, 6), 15, 0, 360, hair, cv::FILLED, cv::LINE_AA);
    cv::ellipse(stamp, cv::Point(76, 92), cv::Size(14, 6), -15, 0, 360, hair, cv::FILLED, cv::LINE_AA);
    return stamp;
}

cv::Mat makeHat()
{
    cv::Mat stamp = transparentStamp();
    const cv::Scalar felt(60, 30, 140, 255);
    cv::rectangle(stamp, cv::Point(40, 4), cv::Point(88, 30), felt, cv::FILLED);
    cv::rectangle(stamp, cv::Point(26, 30), cv::Point(102, 38), felt, cv::FILLED);
    return stamp;
}

cv::Mat makeCheeks()
{
    cv::Mat stamp = transparentStamp();
    // Drawing stores the fourth value as the pixel's alpha instead of blending with it, so the
    // cheeks stay translucent at 160 of 255.
    const cv::Scalar blush(140, 120, 250, 160);
    cv::circle(stamp, cv::Point(36, 78), 10, blush, cv::FILLED, cv::LINE_AA);
    cv::circle(stamp, cv::Point(92, 78), 10, blush, cv::FILLED, cv::LINE_AA);
    return stamp;
}

cv::Mat makeStar()
{
    cv::Mat stamp = transparentStamp();
    std::vector<cv::Point> points;
    for (int k = 0; k < 10; ++k) {
        // Starts straight up and turns 36 degrees per point, alternating outer and inner radius: k
        // = 0 gives the tip (104, 2), k = 5 the notch (104, 33).
        const double angle = -CV_PI / 2 + k * CV_PI / 5;
        const double radius = k % 2 == 0 ? 22.0 : 9.0;
        points.emplace_back(static_cast<int>(104 + radius * std::cos(angle)),
            static_cast<int>(24 + radius * std::sin(angle)));
    }
    cv::fillPoly(
        stamp, std::vector<std::vector<cv::Point>> { points }, cv::Scalar(40, 210, 250, 255), cv::LINE_AA);
    return stamp;
}

cv::Mat makeEars()
{
    cv::Mat stamp = transparentStamp();
    const cv::Scalar fur(90, 120, 170, 255);
    const std::vector<std::vector<cv::Point>> ears {
        { { 16, 40 }, { 24, 2 }, { 48, 28 } },
        { { 112, 40 }, { 104, 2 }, { 80, 28 } },
    };
    cv::fillPoly(stamp, ears, fur, cv::LINE_AA);
    return stamp;
}

cv::Mat makeFrame()
{
    cv::Mat stamp = transparentStamp();
    cv::rectangle(stamp, cv::Point(2, 2), cv::Point(125, 125), cv::Scalar(200, 160, 40, 255), 4);
    return stamp;
}

std::array<cv::Mat, kStampCount> makeStamps()
{
    // The position is the stamp number, and the maps must stay in the first kDistortionStampCount
    // places. Leaving out an entry still compiles and yields an empty last picture.
    return {
        makeRadialMap(1.6), // bulge: the middle is drawn from a smaller circle
        makeRadialMap(0.6), // pinch
        makeMirrorMap(),
        makeGlasses(),
        makeMoustache(),
        makeHat(),
        makeCheeks(),
        makeStar(),
        makeEars(),
        makeFrame(),
    };
}

} // namespace

const cv::Mat& tonePattern()
{
    static const cv::Mat pattern = makeTonePattern();
    return pattern;
}

const cv::Mat& defaultStillPicture()
{
    static const cv::Mat picture = makeStillPicture();
    return picture;
}

// The first call draws the whole set, whatever n is. Copying the returned Mat shares its pixels,
// so only a clone may be drawn on.
const cv::Mat& stampPicture(int n)
{
    static const std::array<cv::Mat, kStampCount> stamps = makeStamps();
    static const cv::Mat none;
    return n >= 0 && n < kStampCount ? stamps[static_cast<std::size_t>(n)] : none;
}

} // namespace kren::capture
