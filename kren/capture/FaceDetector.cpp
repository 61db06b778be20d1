#include "kren/capture/FaceDetector.h"

#include <opencv2/imgproc.hpp>

namespace kren::capture {

FaceDetector::FaceDetector()
{
    m_detections.reserve(256);
}

FaceDetector::~FaceDetector() = default;

bool FaceDetector::load(const std::string& path)
{
    try {
        if (m_cascade.load(path))
            return true;
    } catch (const cv::Exception&) {
        // A malformed file is a cascade that did not load.
    }
    m_cascade = cv::CascadeClassifier();
    return false;
}

bool FaceDetector::isLoaded() const
{
    return !m_cascade.empty();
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
        m_cascade.detectMultiScale(grey, m_detections, 1.1, 2, cv::CASCADE_SCALE_IMAGE, cv::Size(30, 30));
    } catch (const cv::Exception&) {
        m_detections.clear();
    }
    return m_detections;
}

} // namespace kren::capture
