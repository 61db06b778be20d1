/*
 * Turns a camera frame into a stylised one. Each filter first checks the picture type and, if it
 * does not fit, assigns the input to the output, which then shares its pixels; otherwise the
 * result is built in a separate picture and assigned last. The comic look joins edge lines with
 * toned grey, while the cartoon and zoom looks both start from the posterised HSV picture. Only
 * the zoom carries something from frame to frame, its centre, so its result depends on the frames
 * before.
 */
#include "kren/capture/PictureFilters.h"

#include "kren/capture/BuiltinPictures.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kren::capture {

namespace {

bool isColourPicture(const cv::Mat& picture)
{
    return !picture.empty() && picture.type() == CV_8UC3;
}

// Canny with the L1 gradient on every channel, the maximum of the masks.
cv::Mat edgeMask(const cv::Mat& input, double low, double high)
{
    // Each channel is searched on its own, so a border visible in just one of them still reaches
    // the mask.
    std::vector<cv::Mat> channels;
    cv::split(input, channels);
    cv::Mat mask;
    for (const cv::Mat& channel : channels) {
        cv::Mat edges;
        cv::Canny(channel, edges, low, high, 3, false);
        mask = mask.empty() ? edges : cv::max(mask, edges);
    }
    return mask;
}

// White paper, black lines: the inverted union of the channels' edges.
cv::Mat comicEdges(const cv::Mat& input, double low, double high)
{
    cv::Mat lines;
    if (input.channels() > 1) {
        std::vector<cv::Mat> channels;
        cv::split(input, channels);
        for (const cv::Mat& channel : channels) {
            cv::Mat edges;
            cv::Canny(channel, edges, low, high, 3, false);
            lines = lines.empty() ? edges : (lines | edges);
        }
    } else {
        cv::Canny(input, lines, low, high, 3, false);
    }
    cv::Mat paper;
    cv::bitwise_not(lines, paper);
    return paper;
}

cv::Mat gaussianBlur(const cv::Mat& input)
{
    cv::Mat blurred;
    // A vertical sigma of 0.0 makes OpenCV reuse the horizontal one, so the blur is 0.7 both ways.
    cv::GaussianBlur(input, blurred, cv::Size(3, 3), 0.7, 0.0, cv::BORDER_REFLECT_101);
    return blurred;
}

} // namespace

cv::Mat posterise(const cv::Mat& input, const PosteriseMasks& masks)
{
    if (!isColourPicture(input))
        return {};
    cv::Mat smooth;
    cv::edgePreservingFilter(input, smooth, cv::RECURS_FILTER, 60.0F, 0.4F);
    cv::Mat hsv;
    cv::cvtColor(smooth, hsv, cv::COLOR_BGR2HSV);
    // The mask drops the low bits and the addition lifts what remains. With the default masks a
    // hue of 100 (0x64) becomes 0x60 + 7 = 103, and a value of 100 becomes 0 + 127 = 127 while 200
    // becomes 128 + 127 = 255, leaving just two brightness levels.
    hsv.forEach<cv::Vec3b>([&](cv::Vec3b& pixel, const int*) {
        pixel[0] = static_cast<std::uint8_t>((pixel[0] & masks.hueMask) + masks.hueAdd);
        pixel[1] = static_cast<std::uint8_t>((pixel[1] & masks.saturationMask) + masks.saturationAdd);
        pixel[2] = static_cast<std::uint8_t>((pixel[2] & masks.valueMask) + masks.valueAdd);
    });
    return hsv;
}

ToneFilter::ToneFilter(const FaceSource& owner)
    : Filter(owner)
    , m_pattern(tonePattern())
{
}

cv::Mat& ToneFilter::apply(cv::Mat& output, const cv::Mat& input)
{
    if (input.empty() || input.type() != CV_8UC1 || m_pattern.empty()) {
        output = input;
        return output;
    }
    // The copy keeps the caller's picture unchanged, since the loop below writes in place.
    cv::Mat toned = input.clone();
    for (int row = 0; row < toned.rows; ++row) {
        std::uint8_t* pixels = toned.ptr<std::uint8_t>(row);
        const std::uint8_t* tone = m_pattern.ptr<std::uint8_t>(row % m_pattern.rows);
        for (int column = 0; column < toned.cols; ++column) {
            const std::uint8_t value = pixels[column];
            // The limits are half open: 69 turns black, 70 and 119 take the pattern's pixel, 120
            // turns into 225. The pattern is indexed by position modulo its size, so it stays
            // fixed to the frame and does not move with the picture.
            if (value < 70)
                pixels[column] = 0;
            else if (value >= 120)
                pixels[column] = 225;
            else
                pixels[column] = tone[column % m_pattern.cols];
        }
    }
    output = toned;
    return output;
}

ComicFilter::ComicFilter(const FaceSource& owner)
    : Filter(owner)
    , m_tone(owner)
{
}

void ComicFilter::setWeights(double alpha, double beta, double gamma)
{
    m_alpha = alpha;
    m_beta = beta;
    m_gamma = gamma;
}

cv::Mat& ComicFilter::apply(cv::Mat& output, const cv::Mat& input)
{
    if (!isColourPicture(input)) {
        output = input;
        return output;
    }
    cv::Mat grey;
    cv::cvtColor(input, grey, cv::COLOR_BGR2GRAY);
    cv::Mat toned;
    // The tone filter only works on one channel, hence the grey picture here; the lines are taken
    // from the colour input, where borders between equally bright colours still show.
    m_tone.apply(toned, gaussianBlur(grey));
    const cv::Mat lines = comicEdges(gaussianBlur(input), 80.0, 120.0);
    cv::Mat weighted;
    // With the default weights, light tone on white paper gives 0.5 * 255 + 0.5 * 225 = 240, and
    // the same tone under a line drops to about 112.
    cv::addWeighted(lines, m_alpha, toned, m_beta, m_gamma, weighted);
    cv::Mat result;
    cv::cvtColor(weighted, result, cv::COLOR_GRAY2BGR);
    output = result;
    return output;
}

AnimFilter::AnimFilter(const FaceSource& owner)
    : Filter(owner)
{
}

cv::Mat& AnimFilter::apply(cv::Mat& output, const cv::Mat& input)
{
    if (!isColourPicture(input)) {
        output = input;
        return output;
    }
    const cv::Mat hsv = posterise(input, m_masks);
    cv::Mat hue;
    // Only the hue is searched, so a change in brightness alone draws no line.
    cv::extractChannel(hsv, hue, 0);
    const cv::Mat edges = edgeMask(hue, 80.0, 120.0);
    cv::Mat colours;
    cv::cvtColor(hsv, colours, cv::COLOR_HSV2BGR);
    // Edges (alpha = edge value) are drawn in 0.3 of their value: dark grey.
    cv::Mat result(colours.size(), CV_8UC3);
    for (int row = 0; row < result.rows; ++row) {
        const cv::Vec3b* source = colours.ptr<cv::Vec3b>(row);
        const std::uint8_t* alpha = edges.ptr<std::uint8_t>(row);
        cv::Vec3b* target = result.ptr<cv::Vec3b>(row);
        for (int column = 0; column < result.cols; ++column) {
            const double a = alpha[column];
            // Canny marks a pixel with 0 or 255. At 0 the colour passes unchanged; at 255 the ink
            // is 76 and replaces the colour entirely.
            const double ink = cv::saturate_cast<std::uint8_t>(0.3 * a);
            for (int channel = 0; channel < 3; ++channel) {
                target[column][channel] = cv::saturate_cast<std::uint8_t>(
                    source[column][channel] * (255.0 - a) / 255.0 + ink * a / 255.0);
            }
        }
    }
    output = result;
    return output;
}

PencilFilter::PencilFilter(const FaceSource& owner)
    : Filter(owner)
{
}

cv::Mat& PencilFilter::apply(cv::Mat& output, const cv::Mat& input)
{
    if (!isColourPicture(input)) {
        output = input;
        return output;
    }
    cv::Mat median;
    // medianBlur needs an odd aperture, which the setter ensures by turning 8 into 9.
    cv::medianBlur(input, median, m_aperture);
    cv::Mat greySketch;
    cv::Mat colourSketch;
    cv::pencilSketch(median, greySketch, colourSketch, 60.0F, 0.07F, 0.02F);
    output = colourSketch;
    return output;
}

ZoomFilter::ZoomFilter(const FaceSource& owner)
    : Filter(owner)
{
}

void ZoomFilter::setSpread(float spread, float widthFactor, float heightFactor)
{
    m_spread = spread;
    m_widthFactor = widthFactor;
    m_heightFactor = heightFactor;
}

cv::Mat& ZoomFilter::apply(cv::Mat& output, const cv::Mat& input)
{
    if (!isColourPicture(input)) {
        output = input;
        return output;
    }
    cv::Point2f target(0.5F, 0.5F);
    if (!faces().empty()) {
        const cv::Rect& face = faces().front();
        target = cv::Point2f(
            static_cast<float>(face.x + 0.5 * face.width), static_cast<float>(face.y + 0.5 * face.height));
    }
    // Easing keeps the blur from jumping when a face appears. From 0.5 toward a face centre at
    // 100.5, x goes to 20.5 and then 36.5. This runs before the early return below, so the centre
    // keeps moving even when the spread gives no blur.
    m_centre += (target - m_centre) * 0.2F;

    cv::Mat hsv = posterise(input, m_masks);
    cv::Mat posterised;
    cv::cvtColor(hsv, posterised, cv::COLOR_HSV2BGR);

    const int width = static_cast<int>(static_cast<float>(input.cols) * m_widthFactor);
    const int height = static_cast<int>(static_cast<float>(input.rows) * m_heightFactor);
    // The diagonal sets how many samples each pixel gets: 320 x 240 with factors of 1 gives 400,
    // and a spread of 0.2 makes that 80 samples. The cost of a frame grows with this number times
    // its pixels.
    const double diagonal
        = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    // Bounded by the picture's diagonal times the spread; a negative or
    // absurd spread gives no blur.
    const int samples = std::clamp(static_cast<int>(static_cast<float>(diagonal) * m_spread), 0, 4096);
    if (samples <= 0) {
        output = posterised;
        return output;
    }
    // The scales are worked out once per frame because every pixel uses the same set. They start
    // at 1, the pixel's own place, and for 80 samples at a spread of 0.2 end at 1 - 79 / 80 * 0.2
    // = 0.8025.
    std::vector<float> scales(static_cast<std::size_t>(samples));
    for (int k = 0; k < samples; ++k)
        scales[static_cast<std::size_t>(k)]
            = 1.0F - (static_cast<float>(k) / static_cast<float>(samples)) * m_spread;

    cv::Mat result(posterised.size(), CV_8UC3);
    const float centreX = m_centre.x;
    const float centreY = m_centre.y;
    const int lastRow = posterised.rows - 1;
    const int lastColumn = posterised.cols - 1;
    for (int row = 0; row < result.rows; ++row) {
        cv::Vec3b* target = result.ptr<cv::Vec3b>(row);
        const int fromCentreY = static_cast<int>(static_cast<float>(row) - centreY);
        for (int column = 0; column < result.cols; ++column) {
            const int fromCentreX = static_cast<int>(static_cast<float>(column) - centreX);
            // An int is wide enough: the 4096 samples allowed at most, times 255, make 1044480.
            int sum[3] = { 0, 0, 0 };
            for (const float scale : scales) {
                // The distance from the centre is shrunk, cut to a whole number and added back.
                // With the centre at 160, column 260 lies 100 away; a scale of 0.875 gives 87, so
                // column 247 is read. Clamping repeats the border pixels when the centre lies
                // outside the picture.
                const int sampleRow = std::clamp(
                    static_cast<int>(static_cast<float>(static_cast<int>(fromCentreY * scale)) + centreY), 0,
                    lastRow);
                const int sampleColumn = std::clamp(
                    static_cast<int>(static_cast<float>(static_cast<int>(fromCentreX * scale)) + centreX), 0,
                    lastColumn);
                const cv::Vec3b& sample = posterised.at<cv::Vec3b>(sampleRow, sampleColumn);
                sum[0] += sample[0];
                sum[1] += sample[1];
                sum[2] += sample[2];
            }
            for (int channel = 0; channel < 3; ++channel)
                target[column][channel] = static_cast<std::uint8_t>(sum[channel] / samples);
        }
    }
    output = result;
    return output;
}

cv::Mat& PassThroughFilter::apply(cv::Mat& output, const cv::Mat& input)
{
    output = input;
    return output;
}

} // namespace kren::capture
