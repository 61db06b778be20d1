#pragma once

// What the capture thread hands its pictures to. All three operations run on
// the capture thread; an implementation hands the pictures to the frame
// thread itself (under its own lock or through the context's queues).

#include "kren/render/Image.h"

#include <opencv2/core/types.hpp>

#include <memory>

namespace kren::capture {

class CaptureListener {
public:
    virtual ~CaptureListener() = default;

    // A new 320 x 240 picture to show; `point` is the frame's centre.
    virtual void onFrame(std::shared_ptr<render::Image> picture, const cv::Point& point) = 0;
    // A picture to send to the other players; `point` is the centre of the
    // first face found (or of the picture when none was).
    virtual void onSendFrame(std::shared_ptr<render::Image> picture, const cv::Point& point) = 0;
    // True while the listener wants no pictures to send.
    virtual bool isPaused() = 0;
};

} // namespace kren::capture
