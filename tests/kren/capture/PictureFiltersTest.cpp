// The picture filters checked by properties of synthetic pictures: the photo module's output differs
// between library versions, so no pixel values of a whole picture are pinned.

#include "../support/CaptureFakes.h"

#include "kren/capture/BuiltinPictures.h"
#include "kren/capture/PictureFilters.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kren::capture;

// Left half red, right half blue, 320 x 240.
cv::Mat twoColours()
{
    // Channels are in OpenCV's blue, green, red order, so (0, 0, 220) is red. The second rectangle
    // covers columns 160 to 319, which puts the colour boundary between columns 159 and 160; the
    // tests below choose their sample columns around it.
    cv::Mat picture(240, 320, CV_8UC3, cv::Scalar(0, 0, 220));
    picture(cv::Rect(160, 0, 160, 240)).setTo(cv::Scalar(220, 0, 0));
    return picture;
}

// Both bounds are inclusive, and the channels are not compared with each other: only a narrow
// range such as 76 to 77 makes a pass mean grey.
bool isGrey(const cv::Vec3b& pixel, int low, int high)
{
    for (int channel = 0; channel < 3; ++channel) {
        if (pixel[channel] < low || pixel[channel] > high)
            return false;
    }
    return true;
}

} // namespace

TEST(ToneFilter, MapsDarkToBlackLightToLightGreyAndTheMiddleToThePattern)
{
    krentest::FixedFaces faces;
    ToneFilter tone(faces);
    // The values sit on both sides of each threshold: 69 is the last black one, 70 to 119 take the
    // pattern, and 120 is the first light grey.
    const struct {
        int value;
        int expected; // -1: the pattern's pixel
    } cases[] = { { 0, 0 }, { 69, 0 }, { 70, -1 }, { 119, -1 }, { 120, 225 }, { 255, 225 } };
    for (const auto& c : cases) {
        // Larger than the pattern, so the tiling shows.
        cv::Mat grey(250, 330, CV_8UC1, cv::Scalar(c.value));
        cv::Mat output;
        tone.apply(output, grey);
        ASSERT_EQ(output.size(), grey.size());
        // The last two points lie outside the 320 x 240 pattern and must wrap round: (325, 245)
        // reads pattern pixel (5, 5) and (321, 241) reads (1, 1).
        for (const cv::Point at :
            { cv::Point(0, 0), cv::Point(5, 1), cv::Point(325, 245), cv::Point(321, 241) }) {
            const int expected = c.expected >= 0
                ? c.expected
                : tone.pattern().at<std::uint8_t>(at.y % tone.pattern().rows, at.x % tone.pattern().cols);
            EXPECT_EQ(output.at<std::uint8_t>(at), expected) << c.value << " at " << at;
        }
    }
    // The pattern has both dark and light pixels, so the middle range is no flat grey.
    double low = 0;
    double high = 0;
    cv::minMaxLoc(tonePattern(), &low, &high);
    EXPECT_LT(low, 70);
    EXPECT_GT(high, 200);
    EXPECT_EQ(tonePattern().size(), cv::Size(320, 240));
}

TEST(ToneFilter, HandsBackAColourPictureUnchanged)
{
    krentest::FixedFaces faces;
    ToneFilter tone(faces);
    const cv::Mat colour = twoColours();
    cv::Mat output;
    tone.apply(output, colour);
    // Equal data pointers mean that the output shares the input's pixels, which is stricter than
    // equal colours.
    EXPECT_EQ(output.data, colour.data);
}

TEST(Posterise, KeepsTheTopBitsAndAddsTheMasksAddition)
{
    // The masks come in pairs, bits to keep and then an addition, for hue, saturation and value. A
    // value of 220 (0xDC) keeps 0xD0 and gains 0x0F, giving 0xDF, so the low four bits checked
    // below depend on the additions alone.
    const cv::Mat hsv = posterise(twoColours(), { 0xF0, 0x01, 0xFF, 0x00, 0xF0, 0x0F });
    ASSERT_EQ(hsv.type(), CV_8UC3);
    int wrong = 0;
    for (int row = 0; row < hsv.rows; ++row) {
        for (int column = 0; column < hsv.cols; ++column) {
            const cv::Vec3b pixel = hsv.at<cv::Vec3b>(row, column);
            wrong += (pixel[0] & 0x0F) != 0x01 || (pixel[2] & 0x0F) != 0x0F ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // A single-channel picture gives an empty result here, whereas the filters hand such a picture
    // back.
    EXPECT_TRUE(posterise(cv::Mat(4, 4, CV_8UC1), {}).empty());
}

TEST(AnimFilter, KeepsSizeAndTypeAndDrawsHueBoundariesInDarkGrey)
{
    krentest::FixedFaces faces;
    AnimFilter anim(faces);
    anim.setMasks({ 0xF0, 0x01, 0xFF, 0x00, 0xF0, 0x0F });
    const cv::Mat input = twoColours();
    cv::Mat output;
    anim.apply(output, input);
    ASSERT_EQ(output.size(), input.size());
    ASSERT_EQ(output.type(), CV_8UC3);
    // On the boundary the edge ink (0.3 x 255) covers the colour.
    bool boundaryGrey = false;
    // Three columns on each side of the boundary are tried, because the ink may fall on either
    // side. 0.3 x 255 is 76.5, so both roundings are accepted.
    for (int column = 157; column <= 162; ++column)
        boundaryGrey = boundaryGrey || isGrey(output.at<cv::Vec3b>(120, column), 76, 77);
    EXPECT_TRUE(boundaryGrey);
    // Away from it the posterised colours stay: red on the left, blue on the right.
    const cv::Vec3b left = output.at<cv::Vec3b>(120, 40);
    const cv::Vec3b right = output.at<cv::Vec3b>(120, 280);
    EXPECT_GT(left[2], 150);
    EXPECT_LT(left[0], 60);
    EXPECT_GT(right[0], 150);
    EXPECT_LT(right[2], 60);
}

TEST(ComicFilter, DrawsGreyToneWithInkLines)
{
    krentest::FixedFaces faces;
    ComicFilter comic(faces);
    comic.setWeights(0.5, 0.5, 0.5);
    // A dark square on a light ground.
    cv::Mat input(240, 320, CV_8UC3, cv::Scalar(200, 200, 200));
    // 200 is in the light range of the tone and 30 in the black range; neither meets the pattern,
    // so the expected greys are constant.
    input(cv::Rect(100, 60, 120, 120)).setTo(cv::Scalar(30, 30, 30));
    cv::Mat output;
    comic.apply(output, input);
    ASSERT_EQ(output.size(), input.size());
    ASSERT_EQ(output.type(), CV_8UC3);
    int coloured = 0;
    for (int row = 0; row < output.rows; ++row) {
        for (int column = 0; column < output.cols; ++column) {
            const cv::Vec3b pixel = output.at<cv::Vec3b>(row, column);
            coloured += pixel[0] != pixel[1] || pixel[1] != pixel[2] ? 1 : 0;
        }
    }
    EXPECT_EQ(coloured, 0);
    // Paper (255) and light tone (225) outside; paper and black tone inside; an ink line between.
    EXPECT_NEAR(output.at<cv::Vec3b>(20, 20)[0], 0.5 * 255 + 0.5 * 225 + 0.5, 1.0);
    // With half weights the outside is 127.5 + 112.5 + 0.5 = 240.5 and the inside 127.5 + 0 + 0.5
    // = 128.
    EXPECT_NEAR(output.at<cv::Vec3b>(120, 160)[0], 0.5 * 255 + 0.5, 1.0);
    int darkest = 255;
    for (int column = 97; column <= 103; ++column)
        darkest = std::min<int>(darkest, output.at<cv::Vec3b>(120, column)[0]);
    // The inside of the square is about 128, so a minimum below 120 near its left edge at column
    // 100 can come only from the ink line, not from either flat area.
    EXPECT_LT(darkest, 120);
}

TEST(PencilFilter, TheApertureIsOddAndTheSketchKeepsTheShape)
{
    krentest::FixedFaces faces;
    PencilFilter pencil(faces);
    EXPECT_EQ(pencil.aperture(), 9);
    // An even aperture goes up to the next odd number, while an odd one is kept. The pictures
    // below are drawn with the last one set, 1.
    pencil.setAperture(4);
    EXPECT_EQ(pencil.aperture(), 5);
    pencil.setAperture(1);
    EXPECT_EQ(pencil.aperture(), 1);

    const cv::Mat input = twoColours();
    cv::Mat output;
    pencil.apply(output, input);
    ASSERT_EQ(output.size(), input.size());
    ASSERT_EQ(output.type(), CV_8UC3);
    EXPECT_GT(cv::norm(output, input, cv::NORM_L1), 0.0);
    // A flat picture gives a flat sketch.
    cv::Mat flat(240, 320, CV_8UC3, cv::Scalar(90, 140, 190));
    pencil.apply(output, flat);
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(output, mean, deviation);
    EXPECT_LT(deviation[0] + deviation[1] + deviation[2], 6.0);
}

TEST(ZoomFilter, TheCentreMovesAFifthOfTheWayToTheFaceAndBack)
{
    krentest::FixedFaces faces;
    ZoomFilter zoom(faces);
    // Keeping all bits and adding nothing leaves the colours unposterised.
    zoom.setMasks({ 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00 });
    zoom.setSpread(0.1F, 1.0F, 1.0F);
    const cv::Mat input = twoColours();
    cv::Mat output;

    zoom.apply(output, input);
    EXPECT_FLOAT_EQ(zoom.centre().x, 0.5F); // already at (0.5, 0.5)
    // The filter sees this change without being rebuilt, and each apply moves the centre one step:
    // 0.5 to 24.4, then to 43.52, then back to about 34.92 once the face is gone. The face's
    // centre has equal coordinates, so one expected number serves both x and y.
    faces.list = { cv::Rect(100, 100, 40, 40) }; // centre (120, 120)
    zoom.apply(output, input);
    EXPECT_NEAR(zoom.centre().x, 0.5 + 119.5 * 0.2, 1e-3);
    zoom.apply(output, input);
    const float afterTwo = 0.5F + 119.5F * 0.2F + (120.0F - (0.5F + 119.5F * 0.2F)) * 0.2F;
    EXPECT_NEAR(zoom.centre().y, afterTwo, 1e-3);
    faces.list.clear();
    zoom.apply(output, input);
    EXPECT_NEAR(zoom.centre().x, afterTwo + (0.5F - afterTwo) * 0.2F, 1e-3);
    ASSERT_EQ(output.size(), input.size());
    ASSERT_EQ(output.type(), CV_8UC3);
}

TEST(ZoomFilter, SmearsTheBoundaryTowardTheCentreAndLeavesFlatPartsAlone)
{
    krentest::FixedFaces faces;
    ZoomFilter zoom(faces);
    zoom.setMasks({ 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00 });
    zoom.setSpread(0.1F, 1.0F, 1.0F);
    const cv::Mat input = twoColours();
    cv::Mat output;
    zoom.apply(output, input); // centre near the top-left corner
    // Left of the boundary the samples stay red; just right of it they reach back into red.
    const cv::Vec3b flat = output.at<cv::Vec3b>(120, 20);
    EXPECT_GT(flat[2], 180);
    EXPECT_LT(flat[0], 40);
    // Column 170 is only 10 columns past the boundary and must hold both colours, while column
    // 310, 150 columns past it, must remain blue; together they bound the smear's reach.
    const cv::Vec3b mixed = output.at<cv::Vec3b>(120, 170);
    EXPECT_GT(mixed[2], 20);
    EXPECT_GT(mixed[0], 20);
    const cv::Vec3b far = output.at<cv::Vec3b>(120, 310);
    EXPECT_GT(far[0], 180);
    EXPECT_LT(far[2], 40);
}

TEST(PassThroughFilter, SharesTheInputPicture)
{
    krentest::FixedFaces faces;
    PassThroughFilter pass(faces);
    cv::Mat input = twoColours();
    cv::Mat output;
    pass.apply(output, input);
    EXPECT_EQ(output.data, input.data);
    // Writing to the input after apply shows through the output, so a caller that reuses its input
    // buffer also changes the picture it was given.
    input.at<cv::Vec3b>(5, 5) = cv::Vec3b(1, 2, 3);
    EXPECT_EQ(output.at<cv::Vec3b>(5, 5), cv::Vec3b(1, 2, 3));
}

TEST(PictureFilters, HandBackPicturesThatAreNotColourUnchanged)
{
    krentest::FixedFaces faces;
    ComicFilter comic(faces);
    AnimFilter anim(faces);
    PencilFilter pencil(faces);
    ZoomFilter zoom(faces);
    const cv::Mat grey(240, 320, CV_8UC1, cv::Scalar(90));
    const cv::Mat empty;
    // The list type is spelled out because the four addresses have different pointer types, from
    // which no common element type can be deduced.
    for (Filter* filter : std::initializer_list<Filter*> { &comic, &anim, &pencil, &zoom }) {
        cv::Mat output;
        filter->apply(output, grey);
        EXPECT_EQ(output.data, grey.data);
        // The output still holds the grey picture here, so a filter that returned early without
        // assigning it would fail the check.
        filter->apply(output, empty);
        EXPECT_TRUE(output.empty());
    }
}
