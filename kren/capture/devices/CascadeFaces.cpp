// The capture module's face cascade: the video library's cascade classifier, whose failures (it
// reports some by exception) become results here.

#include "kren/capture/devices/DevicesEntry.h"

#include <opencv2/objdetect.hpp>

namespace kren::capture {

namespace {

class CascadeFaces final : public FaceCascade {
public:
    bool load(const std::string& path) override
    {
        try {
            if (m_classifier.load(path) && !m_classifier.empty())
                return true;
        } catch (const cv::Exception&) {
            // A malformed file is a cascade that did not load.
        }
        m_classifier = cv::CascadeClassifier();
        return false;
    }

    void find(const cv::Mat& grey, std::vector<cv::Rect>& faces) override
    {
        faces.clear();
        if (m_classifier.empty())
            return;
        try {
            m_classifier.detectMultiScale(grey, faces, 1.1, 2, cv::CASCADE_SCALE_IMAGE, cv::Size(30, 30));
        } catch (const cv::Exception&) {
            faces.clear();
        }
    }

private:
    cv::CascadeClassifier m_classifier;
};

} // namespace

} // namespace kren::capture

extern "C" void kren_capture_make_face_cascade(std::unique_ptr<kren::capture::FaceCascade>* cascade)
{
    *cascade = std::make_unique<kren::capture::CascadeFaces>();
}
