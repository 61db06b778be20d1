/*
 * Prepares a camera frame for the cascade and keeps the faces found in a member vector, which
 * detect returns by reference, so the next search overwrites what a caller still holds. An
 * unusable frame leaves the previous faces standing, whereas an OpenCV exception empties them.
 */
#include "kren/capture/FaceDetector.h"

#include "kren/capture/CaptureModule.h"

#include <opencv2/imgproc.hpp>

namespace kren::capture {

FaceDetector::FaceDetector()
{
    m_detections.reserve(256);
}

FaceDetector::~FaceDetector() = default;

bool FaceDetector::load(const std::string& path)
{
    // Dropped first, so a failed reload leaves no cascade rather than the old one.
    m_cascade.reset();
    std::unique_ptr<FaceCascade> cascade = cascadeFrom(captureModule());
    if (!cascade || !cascade->load(path))
        return false;
    m_cascade = std::move(cascade);
    return true;
}

bool FaceDetector::isLoaded() const
{
    return m_cascade != nullptr;
}

const std::vector<cv::Rect>& FaceDetector::detect(const cv::Mat& frame)
{
    if (!isLoaded() || frame.empty() || frame.type() != CV_8UC3)
        return m_detections;
    m_detections.clear();
    try {
        cv::Mat grey;
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
        cv::equalizeHist(grey, grey);
        m_cascade->find(grey, m_detections);
    } catch (const cv::Exception&) {
        m_detections.clear();
    }
    return m_detections;
}

} // namespace kren::capture
