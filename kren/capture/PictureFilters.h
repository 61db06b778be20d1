#pragma once

// The picture filters the player chooses from (one at a time): a comic look
// with screen tone, a posterised cartoon with dark edges, a colour pencil
// sketch, a zoom blur toward the face, and the pass-through filter that lets
// stamps be used alone. Each works on 8-bit blue-green-red pictures (the
// capture's 320 x 240 frames) and keeps the picture's size and type; a
// picture of another type is handed back unchanged.
//
// Constructors take the defaults; the capture thread sets its own values
// through the setters (see Capture).
//
// Threads: the capture thread only.

#include "kren/capture/Filter.h"

#include <cstdint>

namespace kren::capture {

// Per-pixel HSV posterising: each channel becomes (channel AND mask) + add,
// in 8-bit arithmetic that wraps.
struct PosteriseMasks {
    std::uint8_t hueMask = 0xF0;
    std::uint8_t hueAdd = 0x07;
    std::uint8_t saturationMask = 0xC0;
    std::uint8_t saturationAdd = 0x3F;
    std::uint8_t valueMask = 0x80;
    std::uint8_t valueAdd = 0x7F;
};

// The input smoothed by the recursive edge-preserving filter, in HSV, with
// the masks applied. Empty for a picture that is not 8-bit, 3 channels.
cv::Mat posterise(const cv::Mat& input, const PosteriseMasks& masks);

// Screen tone for a grey picture: below 70 black, from 120 on light grey
// (225), between them the tone pattern (tiled).
class ToneFilter final : public Filter {
public:
    explicit ToneFilter(const FaceSource& owner);
    // One-channel 8-bit input; others are handed back unchanged.
    cv::Mat& apply(cv::Mat& output, const cv::Mat& input) override;
    const cv::Mat& pattern() const { return m_pattern; }

private:
    cv::Mat m_pattern; // 320 x 240, 8-bit grey
};

// Grey tone shading under black ink lines: blurred grey through the tone
// filter, weighted with the inverted edges of the blurred colour picture.
class ComicFilter final : public Filter {
public:
    explicit ComicFilter(const FaceSource& owner);
    cv::Mat& apply(cv::Mat& output, const cv::Mat& input) override;
    void setWeights(double alpha, double beta, double gamma);

private:
    ToneFilter m_tone;
    double m_alpha = 0.5; // weight of the edge picture
    double m_beta = 0.5; // weight of the tone picture
    double m_gamma = 0.0; // added to every pixel
};

// Posterised colours with the edges of the hue channel in dark grey.
class AnimFilter final : public Filter {
public:
    explicit AnimFilter(const FaceSource& owner);
    cv::Mat& apply(cv::Mat& output, const cv::Mat& input) override;
    void setMasks(const PosteriseMasks& masks) { m_masks = masks; }

private:
    PosteriseMasks m_masks;
};

// OpenCV's colour pencil sketch after a median blur.
class PencilFilter final : public Filter {
public:
    explicit PencilFilter(const FaceSource& owner);
    cv::Mat& apply(cv::Mat& output, const cv::Mat& input) override;
    // Median apertures are odd: the value is taken OR 1.
    void setAperture(int aperture) { m_aperture = aperture | 1; }
    int aperture() const { return m_aperture; }

private:
    int m_aperture = 9;
};

// A zoom blur toward the first face: every pixel averages samples on the
// line toward the centre, which moves a fifth of the way to the face (or to
// (0.5, 0.5) when there is none) every frame.
class ZoomFilter final : public Filter {
public:
    explicit ZoomFilter(const FaceSource& owner);
    cv::Mat& apply(cv::Mat& output, const cv::Mat& input) override;
    void setMasks(const PosteriseMasks& masks) { m_masks = masks; }
    void setSpread(float spread, float widthFactor, float heightFactor);
    cv::Point2f centre() const { return m_centre; }

private:
    cv::Point2f m_centre { 0.5F, 0.5F };
    PosteriseMasks m_masks { 0xF0, 0x07, 0xC0, 0x3F, 0xC0, 0x3F };
    float m_spread = 0.2F;
    float m_widthFactor = 1.0F;
    float m_heightFactor = 1.0F;
};

// The output shares the input's pixels.
class PassThroughFilter final : public Filter {
public:
    using Filter::Filter;
    cv::Mat& apply(cv::Mat& output, const cv::Mat& input) override;
};

} // namespace kren::capture
