#pragma once
// The camera check window: while it is open it runs a capture thread of its own and shows every
// filtered frame on the capture mesh of its level, so that the player sees the picture as the other
// players will. Opening makes sure a picture filter is selected in the settings (filter 1 when none
// is); the window offers a close button and a two-state toggle besides.
//
// Threads: opening, clicks and closing on the frame thread; `onFrame` on the capture thread, which
// reaches the window only through the listener it holds weakly. The capture is stopped and joined
// before its listener is dropped (on close, on a new opening and on destruction) and before the
// capture mesh is looked up again, so no frame reaches
// the window once the capture is stopped, nor a destroyed window.

#include "kren/capture/Capture.h"
#include "kren/capture/CaptureListener.h"
#include "kren/capture/FaceDetector.h"
#include "kren/ui/FeatureWindow.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kren::cluster {
class CaptureMeshObject;
}

namespace kren::ui {

class CameraCheck : public FeatureWindow, public capture::CaptureListener {
public:
    // The capture's camera, clock and face detector; the program leaves them to the capture.
    using DeviceSource = std::function<capture::Capture::Devices()>;

    // The window's listener: frames to the window, nothing to send, never paused.
    class CaptureListener final : public capture::CaptureListener {
    public:
        explicit CaptureListener(CameraCheck* window)
            : m_window(window)
        {
        }
        void onFrame(std::shared_ptr<render::Image> picture, const cv::Point& point) override;
        void onSendFrame(std::shared_ptr<render::Image>, const cv::Point&) override { }
        bool isPaused() override { return false; }

    private:
        CameraCheck* const m_window; // not owned; the window outlives the capture that calls it
    };

    static constexpr uint32_t captureNode = 0x5f14ef78;
    static constexpr uint32_t toggleNode = 0x6d05fe65;

    explicit CameraCheck(const std::shared_ptr<sight::Sight>& scene);
    ~CameraCheck() override;

    static std::shared_ptr<CameraCheck> create(const std::shared_ptr<sight::Sight>& scene);

    void open();
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node) override;
    // 0 when outside 0 to 5; stamps stay.
    void selectFilter(int filter);
    // Capture thread: the frame as an RGBA bitmap to the capture mesh; dropped without one.
    void showFrame(const std::shared_ptr<render::Image>& picture, const cv::Point& point);
    // Stops and joins the capture, then drops its listener.
    void stopCapture();

    // The window itself hands nothing on; only its listener is given to a capture.
    void onFrame(std::shared_ptr<render::Image>, const cv::Point&) override { }
    void onSendFrame(std::shared_ptr<render::Image>, const cv::Point&) override { }
    bool isPaused() override { return false; }

    bool isCapturing() const { return m_capture != nullptr; }
    const capture::Capture* capture() const { return m_capture.get(); }
    std::weak_ptr<CaptureListener> listener() const { return m_listener; }
    // Any thread: frames handed to the capture mesh so far.
    uint64_t framesShown() const { return m_framesShown.load(); }
    // Tests give the capture a fake camera and clock; empty: the capture's own.
    void setDeviceSource(DeviceSource source) { m_devices = std::move(source); }

protected:
    void releaseContents() override { stopCapture(); }

private:
    void startCapture();

    std::weak_ptr<cluster::CaptureMeshObject> m_captureMesh;
    std::unique_ptr<capture::Capture> m_capture;
    std::shared_ptr<CaptureListener> m_listener;
    DeviceSource m_devices;
    std::atomic<uint64_t> m_framesShown { 0 };
};

} // namespace kren::ui
