#pragma once

// Finds frontal faces in a camera frame with a Haar cascade: the frame is
// turned grey and its histogram equalised, then searched with scale steps of
// 1.1, two neighbours and faces of at least 30 x 30 pixels. Without a loaded
// cascade nothing is ever found; the cascade comes from the capture module
// (CaptureModule.h), so without the module none loads. The capture thread's
// only detector in the program; tests derive from it to script the faces found.
//
// Threads: the capture thread only.

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kren::capture {

class FaceCascade;

class FaceDetector {
public:
    FaceDetector();
    virtual ~FaceDetector();

    // Answers whether the cascade file could be read; a missing or malformed
    // file leaves the detector without a cascade.
    bool load(const std::string& path);
    bool isLoaded() const;

    // The faces found in the frame (8-bit, 3 channels). Without a cascade the
    // detection of last time is answered unchanged.
    virtual const std::vector<cv::Rect>& detect(const cv::Mat& frame);

protected:
    std::vector<cv::Rect> m_detections; // reserved once for 256 faces

private:
    std::unique_ptr<FaceCascade> m_cascade; // empty until a cascade loaded
};

} // namespace kren::capture
