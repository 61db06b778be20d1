// Stamps follow the faces: overlays keep their transparency, distortion maps move pixels inside the
// square around the face (grey where the square leaves the frame), and nothing changes before a
// face was found.

#include "../support/CaptureFakes.h"

#include "kren/capture/BuiltinPictures.h"
#include "kren/capture/Stamps.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kren::capture;

// A smooth picture: blue follows the column, green the row.
cv::Mat gradient()
{
    cv::Mat picture(240, 320, CV_8UC3);
    picture.forEach<cv::Vec3b>([](cv::Vec3b& pixel, const int* at) {
        pixel = cv::Vec3b(
            static_cast<std::uint8_t>(at[1] * 255 / 319), static_cast<std::uint8_t>(at[0] * 255 / 239), 60);
    });
    return picture;
}

// Transparent, with an opaque red square in the middle (columns and rows 48..79).
cv::Mat redSquareStamp()
{
    cv::Mat stamp(128, 128, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    stamp(cv::Rect(48, 48, 32, 32)).setTo(cv::Scalar(0, 0, 255, 255));
    return stamp;
}

// A map that sends every pixel to the source (column, row) the function answers.
template<typename F> cv::Mat mapOf(F source)
{
    cv::Mat map(128, 128, CV_8UC3);
    map.forEach<cv::Vec3b>([&](cv::Vec3b& pixel, const int* at) {
        const cv::Point from = source(at[1], at[0]);
        pixel = cv::Vec3b(0, static_cast<std::uint8_t>(from.y), static_cast<std::uint8_t>(from.x));
    });
    return map;
}

double meanDifference(const cv::Mat& a, const cv::Mat& b)
{
    const cv::Scalar mean = cv::mean(cv::abs(a - b) + cv::abs(b - a));
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

} // namespace

TEST(Stamps, TheSquareReachesHalfAFaceWidthBeyondTheFace)
{
    const struct {
        cv::Rect face;
        int left, top, right, bottom;
    } cases[] = {
        { { 100, 60, 60, 60 }, 70, 30, 190, 150 }, // 120 x 120
        { { 100, 60, 100, 80 }, 50, 10, 250, 210 }, // the width serves for both sides
        { { 10, 20, 31, 31 }, -5, 5, 56, 66 }, // m = int(15.5) = 15
    };
    for (const auto& c : cases) {
        const StampSquare square = stampSquare(c.face);
        EXPECT_EQ(square.left, c.left);
        EXPECT_EQ(square.top, c.top);
        EXPECT_EQ(square.right, c.right);
        EXPECT_EQ(square.bottom, c.bottom);
    }
}

TEST(Stamps, NothingChangesBeforeAFaceWasFound)
{
    krentest::FixedFaces faces;
    StampFilter stamp(faces, redSquareStamp());
    const cv::Mat input = gradient();
    cv::Mat output;
    stamp.apply(output, input);
    EXPECT_NE(output.data, input.data); // a copy
    EXPECT_EQ(cv::norm(output, input, cv::NORM_INF), 0.0);
}

TEST(Stamps, OverlaysKeepTheirTransparencyAndFollowEveryFace)
{
    krentest::FixedFaces faces;
    faces.list = { cv::Rect(20, 40, 60, 60), cv::Rect(200, 60, 60, 60) };
    StampFilter stamp(faces, redSquareStamp());
    const cv::Mat input = gradient();
    cv::Mat output;
    stamp.apply(output, input);
    for (const cv::Rect& face : faces.list) {
        const StampSquare square = stampSquare(face);
        const cv::Point middle((square.left + square.right) / 2, (square.top + square.bottom) / 2);
        EXPECT_EQ(output.at<cv::Vec3b>(middle), cv::Vec3b(0, 0, 255)) << face;
        // Inside the square but where the stamp is transparent, and outside it.
        const cv::Point corner(std::max(square.left, 0) + 6, square.top + 6);
        EXPECT_EQ(output.at<cv::Vec3b>(corner), input.at<cv::Vec3b>(corner)) << face;
    }
    EXPECT_EQ(output.at<cv::Vec3b>(230, 150), input.at<cv::Vec3b>(230, 150));
}

TEST(Stamps, AnOverlayOfAnotherChannelCountChangesNothing)
{
    krentest::FixedFaces faces;
    faces.list = { cv::Rect(100, 60, 60, 60) };
    StampFilter stamp(faces, cv::Mat(128, 128, CV_8UC2, cv::Scalar(255, 255)));
    const cv::Mat input = gradient();
    cv::Mat output;
    stamp.apply(output, input);
    EXPECT_EQ(cv::norm(output, input, cv::NORM_INF), 0.0);
}

TEST(Stamps, AnIdentityMapLeavesTheFaceUnchanged)
{
    const cv::Mat identity = mapOf([](int column, int row) { return cv::Point(column, row); });
    // 60 wide: a 120 x 120 square through the 128 x 128 path; 100 wide: 200 x 200, the scaled map.
    for (const int width : { 60, 100 }) {
        for (const auto mode :
            { DistortionStamp::Interpolation::linear, DistortionStamp::Interpolation::nearest }) {
            krentest::FixedFaces faces;
            faces.list = { cv::Rect(110, 70, width, width) };
            DistortionStamp stamp(faces, identity, mode);
            const cv::Mat input = gradient();
            cv::Mat output;
            stamp.apply(output, input);
            const StampSquare square = stampSquare(faces.list[0]);
            const cv::Rect region
                = cv::Rect(square.left, square.top, square.right - square.left, square.bottom - square.top)
                & cv::Rect(0, 0, input.cols, input.rows);
            // Resampling moves a pixel by at most one, which the gradient shows as a step of about one.
            EXPECT_LT(meanDifference(output(region), input(region)), 2.5) << width;
            // Outside the square nothing changes.
            EXPECT_EQ(output.at<cv::Vec3b>(2, 2), input.at<cv::Vec3b>(2, 2));
        }
    }
}

TEST(Stamps, AConstantMapFillsTheSquareWithOnePixelOnBothPaths)
{
    const cv::Mat centre = mapOf([](int, int) { return cv::Point(64, 64); });
    for (const int width : { 60, 100 }) {
        krentest::FixedFaces faces;
        faces.list = { cv::Rect(110, 70, width, width) };
        DistortionStamp stamp(faces, centre, DistortionStamp::Interpolation::nearest);
        const cv::Mat input = gradient();
        cv::Mat output;
        stamp.apply(output, input);
        const StampSquare square = stampSquare(faces.list[0]);
        const cv::Point middle((square.left + square.right) / 2, (square.top + square.bottom) / 2);
        const cv::Vec3b expected = input.at<cv::Vec3b>(middle);
        // Well inside the square (the warp's edge pixels blend with the frame).
        for (const cv::Point at :
            { cv::Point(middle.x - width / 2, middle.y), cv::Point(middle.x, middle.y + width / 2),
                cv::Point(std::min(middle.x + width / 2, 318), middle.y - width / 2) }) {
            const cv::Vec3b got = output.at<cv::Vec3b>(at);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(got[channel], expected[channel], 4) << width << " at " << at;
        }
    }
}

TEST(Stamps, TheSquareOutsideTheFrameIsGreyInTheDistortion)
{
    // Every pixel takes the square's column 0, which lies outside the frame for a face at the edge.
    const cv::Mat leftEdge = mapOf([](int, int row) { return cv::Point(0, row); });
    krentest::FixedFaces faces;
    faces.list = { cv::Rect(0, 90, 60, 60) }; // square columns -30..89
    DistortionStamp stamp(faces, leftEdge, DistortionStamp::Interpolation::nearest);
    const cv::Mat input = gradient();
    cv::Mat output;
    stamp.apply(output, input);
    for (const cv::Point at : { cv::Point(10, 100), cv::Point(45, 120), cv::Point(80, 140) }) {
        const cv::Vec3b got = output.at<cv::Vec3b>(at);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(got[channel], 127, 2) << at;
    }
    EXPECT_EQ(output.at<cv::Vec3b>(120, 150), input.at<cv::Vec3b>(120, 150));
}

TEST(Stamps, WarpOverlayTakesThreeChannelsAsOpaque)
{
    const cv::Mat background(60, 80, CV_8UC3, cv::Scalar(10, 20, 30));
    const cv::Mat overlay(16, 16, CV_8UC3, cv::Scalar(200, 100, 50));
    cv::Mat output;
    warpOverlay(output, background, overlay,
        { cv::Point2f(20, 10), cv::Point2f(39, 10), cv::Point2f(39, 29), cv::Point2f(20, 29) });
    EXPECT_EQ(output.at<cv::Vec3b>(20, 30), cv::Vec3b(200, 100, 50));
    EXPECT_EQ(output.at<cv::Vec3b>(50, 70), cv::Vec3b(10, 20, 30));
    // Degenerate destination: nothing drawn, nothing thrown.
    warpOverlay(output, background, overlay,
        { cv::Point2f(5, 5), cv::Point2f(5, 5), cv::Point2f(5, 5), cv::Point2f(5, 5) });
    EXPECT_EQ(cv::norm(output, background, cv::NORM_INF), 0.0);
}

TEST(Stamps, TheBuiltInStampsAreThreeMapsAndSevenOverlays)
{
    krentest::FixedFaces faces;
    const auto stamps = createStamps(faces);
    for (int n = 0; n < kStampCount; ++n) {
        const cv::Mat& picture = stampPicture(n);
        EXPECT_EQ(picture.size(), cv::Size(128, 128)) << n;
        ASSERT_TRUE(stamps[static_cast<std::size_t>(n)]) << n;
        const bool distortion
            = dynamic_cast<DistortionStamp*>(stamps[static_cast<std::size_t>(n)].get()) != nullptr;
        EXPECT_EQ(distortion, n < kDistortionStampCount) << n;
        if (n < kDistortionStampCount) {
            EXPECT_EQ(picture.type(), CV_8UC3);
            double high = 0;
            cv::minMaxLoc(picture.reshape(1), nullptr, &high);
            EXPECT_LE(high, 127.0);
        } else {
            ASSERT_EQ(picture.type(), CV_8UC4);
            std::vector<cv::Mat> channels;
            cv::split(picture, channels);
            double low = 0;
            double high = 0;
            cv::minMaxLoc(channels[3], &low, &high);
            EXPECT_EQ(low, 0.0) << n; // transparent around the shape
            EXPECT_GT(high, 100.0) << n;
        }
    }
    EXPECT_TRUE(stampPicture(10).empty());
    EXPECT_TRUE(stampPicture(-1).empty());
    const cv::Mat& still = defaultStillPicture();
    EXPECT_EQ(still.size(), cv::Size(320, 240));
    EXPECT_EQ(still.type(), CV_8UC4);
}
