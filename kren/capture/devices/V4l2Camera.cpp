// The capture module's camera: the system's video devices through the video library's V4L2 back end.

#include "kren/capture/devices/DevicesEntry.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include <mutex>

namespace kren::capture {

namespace {

// OpenCV reports device errors both as results and as exceptions; every one
// becomes a result here, so the capture thread sees a camera that failed.
class V4l2Camera final : public Camera {
public:
    bool open(int index) override
    {
        release();
        try {
            return m_capture.open(index, cv::CAP_V4L2) && m_capture.isOpened();
        } catch (const cv::Exception&) {
            return false;
        }
    }

    bool isOpened() const override
    {
        try {
            return m_capture.isOpened();
        } catch (const cv::Exception&) {
            return false;
        }
    }

    void requestFormat(int width, int height, double framesPerSecond) override
    {
        try {
            m_capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
            m_capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
            m_capture.set(cv::CAP_PROP_FPS, framesPerSecond);
        } catch (const cv::Exception&) {
            // The device keeps its own format.
        }
    }

    bool read(cv::Mat& frame) override
    {
        try {
            return m_capture.read(frame) && !frame.empty();
        } catch (const cv::Exception&) {
            return false;
        }
    }

    void release() override
    {
        try {
            if (m_capture.isOpened())
                m_capture.release();
        } catch (const cv::Exception&) {
            // Nothing more can be done with the device.
        }
    }

private:
    cv::VideoCapture m_capture;
};

} // namespace

} // namespace kren::capture

extern "C" void kren_capture_make_camera(std::shared_ptr<kren::capture::Camera>* camera)
{
    // The video library warns on standard error about every index it cannot open, which without a
    // camera is every search; the capture reports a missing camera itself, once.
    static std::once_flag quiet;
    std::call_once(quiet, [] { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR); });
    *camera = std::make_shared<kren::capture::V4l2Camera>();
}
