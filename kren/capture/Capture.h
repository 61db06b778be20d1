#pragma once

// The capture thread: owns the player's webcam for one table (or for the
// camera check window). While the filter list holds a picture filter it
// reads the camera once a second, crops and scales the frame to 320 x 240,
// looks for faces, applies the chosen filter and stamps in list order and
// hands the picture to its listener; a picture to send goes out at once
// after a still picture and then every 2 s. While no picture filter is
// chosen the camera is closed and the profile picture (or the built-in still
// picture) stands in, sent once and then every 10 s. A camera that cannot be
// read posts a FailCaptureEvent to the context (about once a second).
// Without any camera the cameras are searched again on a back-off: on the
// first kQuickSearches frame cycles (a camera just plugged in may take a
// moment), then after 2 s, 4 s, ... up to every kMaxSearchPeriodMs; one log
// line says that none was found.
//
// A loop cycle runs every 20 ms; the countdowns follow an injected monotonic
// clock. The camera, the clock and the face detector are seams: the program
// uses the V4L2 camera, the steady clock and the cascade file
// "resource/capture/haarcascade_frontalface_alt.xml".
//
// Only one capture reads the camera at a time: a new capture's thread waits
// (watching its stop request) until every older Capture object is destroyed.
//
// Threads:
// - owner's thread (the frame thread): construction, start, pause, resume,
//   requestStop, stop, the flag setters, destruction (which stops and joins);
// - capture thread: the loop and every listener operation;
// - any thread: the flag and camera queries.
// The loop's steps (`begin`, `cycle`, `finish`) are public so that tests
// drive them on their own thread with a scripted clock; they are never
// called while the thread runs.

#include "kren/capture/Filter.h"
#include "kren/render/Image.h"
#include "tov/thread/Thread.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kren::framework {
class Context;
}

namespace kren::capture {

class Camera;
class CaptureListener;
class FaceDetector;

class Capture final : public tov::thread::Thread, public FaceSource {
public:
    // Nanoseconds of a monotonic clock.
    using SteadyClock = std::function<std::int64_t()>;

    // Bits of the flags word.
    static constexpr std::uint32_t kPassThroughAllowed = 1U << 0;
    static constexpr std::uint32_t kStillPictureShown = 1U << 1;
    static constexpr std::uint32_t kStillPictureSent = 1U << 2;
    static constexpr std::uint32_t kSendingDisabled = 1U << 3;

    static constexpr int kMaxCameras = 4;
    static constexpr int kFilterSlots = 16;
    static constexpr int kFramePeriodMs = 1000;
    static constexpr int kSendPeriodMs = 2000;
    static constexpr int kStillSendPeriodMs = 10000;
    static constexpr int kCyclePeriodMs = 20;
    static constexpr int kQuickSearches = 5;
    static constexpr int kFirstSearchPeriodMs = 2000;
    static constexpr int kMaxSearchPeriodMs = 32000;
    static constexpr const char* kCascadeResource = "resource/capture/haarcascade_frontalface_alt.xml";

    struct Devices {
        std::shared_ptr<Camera> camera; // the V4L2 camera when empty
        SteadyClock clock; // the steady clock when empty
        std::unique_ptr<FaceDetector> detector; // the cascade detector when empty
    };

    // Loads the cascade through the context's file manager (when the
    // context is given) and counts the instance.
    Capture(const std::shared_ptr<framework::Context>& context,
        const std::shared_ptr<CaptureListener>& listener, bool allowPassThrough);
    Capture(const std::shared_ptr<framework::Context>& context,
        const std::shared_ptr<CaptureListener>& listener, bool allowPassThrough, Devices devices);
    // Stops and joins the thread, then releases the camera.
    ~Capture() override;

    // Live Capture objects in the process.
    static int instanceCount() { return s_instanceCount.load(); }

    // Frame thread: sending stops for good.
    void disableSending() { m_flags.fetch_or(kSendingDisabled); }
    // Frame thread: the next cycle without a picture filter takes the still
    // picture (a new profile picture) again.
    void refreshStillPicture() { m_flags.fetch_and(~kStillPictureShown); }
    std::uint32_t flags() const { return m_flags.load(); }
    // -1 until a camera was chosen.
    int cameraIndex() const { return m_cameraIndex.load(); }
    int cameraCount() const { return m_cameraCount.load(); }

    // Capture thread (and filters): the faces of the last detection that
    // found any.
    const std::vector<cv::Rect>& faces() const override { return m_faces; }

    // --- the loop's steps
    // Settings checked, filters and stamps made, cameras counted, countdowns
    // and the clock reset.
    void begin();
    // One loop cycle without its closing sleep.
    void cycle();
    // Camera released, the settings' run marks cleared, the picture dropped.
    void finish();

protected:
    void run() override;

private:
    bool captureFrame(cv::Mat& frame, bool& pictureFilterOn);
    bool readFrame(cv::Mat& frame);
    bool switchCamera();
    void enumerateCameras();
    void releaseCamera();
    void stillPicture(std::shared_ptr<render::Image>& picture, cv::Point& point) const;
    void createFilters();
    bool waitAfterResume();
    std::int64_t now() const;

    std::weak_ptr<framework::Context> m_context;
    std::weak_ptr<CaptureListener> m_listener;
    std::shared_ptr<Camera> m_camera;
    std::unique_ptr<FaceDetector> m_detector;
    SteadyClock m_clock;
    std::vector<cv::Rect> m_faces;
    std::atomic<std::uint32_t> m_flags { 0 };
    std::array<std::unique_ptr<Filter>, kFilterSlots> m_filters; // index = filter-list value; slot 0 empty
    std::shared_ptr<render::Image> m_defaultPicture;
    int m_skipCount = 0; // frames still to drop after a camera was (re)opened
    std::atomic<int> m_cameraIndex { -1 };
    std::atomic<int> m_cameraCount { 0 };
    int m_frameCountdown = 0; // ms
    int m_sendCountdown = 0; // ms

    // Loop state, capture thread only.
    std::shared_ptr<render::Image> m_current;
    cv::Point m_sendPoint;
    std::int64_t m_previousNanoseconds = 0;
    bool m_filterOn = false; // the last frame cycle had a picture filter
    std::int64_t m_nextSearchNanoseconds = 0; // no camera: when the cameras are searched again
    int m_quickSearchesLeft = kQuickSearches; // searches without a wait before the back-off
    int m_searchPeriodMs = kFirstSearchPeriodMs; // the wait after the next search that finds none
    bool m_saidNoCamera = false; // the missing camera was logged

    static std::atomic<int> s_instanceCount;
};

} // namespace kren::capture
