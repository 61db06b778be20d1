#pragma once

// The capture thread's view of one webcam: open by index, ask for a picture
// format, read frames, release. The program's cameras are the system's video
// devices through OpenCV's V4L2 back end (`createV4l2Camera`, from the capture
// module: CaptureModule.h); tests give the capture a fake camera with scripted
// frames and failures.
//
// Threads: one capture thread uses a camera at a time; no operation is called
// from two threads at once.

#include <opencv2/core/mat.hpp>

#include <memory>

namespace kren::capture {

class Camera {
public:
    virtual ~Camera() = default;

    // Closes any open device first; answers whether device `index` opened.
    virtual bool open(int index) = 0;
    virtual bool isOpened() const = 0;
    // Asks the open device for this size and rate; the device may give
    // another, which the capture's crop and scale absorbs.
    virtual void requestFormat(int width, int height, double framesPerSecond) = 0;
    // One frame of the open device; false when none could be read.
    virtual bool read(cv::Mat& frame) = 0;
    // Does nothing when no device is open.
    virtual void release() = 0;
};

// The system's video devices /dev/video<index> through OpenCV's V4L2 back end. The
// library's own warnings are turned off (errors remain). Without the capture
// module, a camera that never opens.
std::shared_ptr<Camera> createV4l2Camera();

} // namespace kren::capture
