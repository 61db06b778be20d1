#pragma once

// A face cascade as the face detector uses it: loaded from a file, then
// searched over equalised grey frames. The cascade classifier itself lives in
// the capture module (CaptureModule.h) with the camera, so that the program
// maps the video and detection libraries only once a capture is made.
//
// Threads: the capture thread (construction and load on the owner's thread).

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <string>
#include <vector>

namespace kren::capture {

class FaceCascade {
public:
    virtual ~FaceCascade() = default;

    // False when the file is missing, malformed or holds no cascade.
    virtual bool load(const std::string& path) = 0;
    // The faces in `grey` (8-bit, one channel) into `faces`, cleared first: scale steps of
    // 1.1, two neighbours, faces of at least 30 x 30 pixels. Empty when the search fails.
    virtual void find(const cv::Mat& grey, std::vector<cv::Rect>& faces) = 0;
};

} // namespace kren::capture
