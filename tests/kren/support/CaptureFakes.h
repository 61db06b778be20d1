#pragma once
// Seams of the capture thread for tests: a camera with scripted devices, frames and failures, a face
// detector that answers scripted faces, a clock the test moves (or that moves by itself on every
// reading), a listener that records what it is handed, and a game context whose client can be a guest
// and hold a profile picture.

#include "TestContext.h"

#include "kren/capture/Camera.h"
#include "kren/capture/CaptureListener.h"
#include "kren/capture/FaceDetector.h"
#include "kren/capture/Filter.h"
#include "kren/render/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace krentest {

// Devices 0..present-1 exist. Frames are 640 x 480, filled with the colour (10 + 40 * device, 100,
// read count % 200) and a white square at the centre, so a picture tells which device it came from.
class FakeCamera : public kren::capture::Camera {
public:
    explicit FakeCamera(int present = 1)
        : m_present(present)
    {
    }

    bool open(int index) override
    {
        std::lock_guard lock(m_mutex);
        m_open = -1;
        opens.push_back(index);
        if (index < 0 || index >= m_present)
            return false;
        m_open = index;
        return true;
    }
    bool isOpened() const override
    {
        std::lock_guard lock(m_mutex);
        return m_open >= 0;
    }
    void requestFormat(int width, int height, double framesPerSecond) override
    {
        std::lock_guard lock(m_mutex);
        formats.push_back({ width, height, framesPerSecond });
    }
    bool read(cv::Mat& frame) override
    {
        std::lock_guard lock(m_mutex);
        if (m_open < 0)
            return false;
        ++reads;
        if (m_failReads > 0) {
            --m_failReads;
            return false;
        }
        frame = deviceFrame(m_open, reads);
        return true;
    }
    void release() override
    {
        std::lock_guard lock(m_mutex);
        m_open = -1;
        ++releases;
    }

    static cv::Mat deviceFrame(int device, int count)
    {
        cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(10 + 40 * device, 100, count % 200));
        cv::rectangle(frame, cv::Rect(270, 190, 100, 100), cv::Scalar(255, 255, 255), cv::FILLED);
        return frame;
    }

    void setPresent(int present)
    {
        std::lock_guard lock(m_mutex);
        m_present = present;
    }
    void failReads(int count)
    {
        std::lock_guard lock(m_mutex);
        m_failReads = count;
    }
    int openDevice() const
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    std::vector<int> openCalls() const
    {
        std::lock_guard lock(m_mutex);
        return opens;
    }
    int readCount() const
    {
        std::lock_guard lock(m_mutex);
        return reads;
    }

    struct Format {
        int width;
        int height;
        double framesPerSecond;
    };

    mutable std::mutex m_mutex;
    std::vector<int> opens;
    std::vector<Format> formats;
    int reads = 0;
    int releases = 0;

private:
    int m_present;
    int m_open = -1;
    int m_failReads = 0;
};

// Answers the faces the test sets (the detector's vector, as the cascade would fill it).
class ScriptedDetector : public kren::capture::FaceDetector {
public:
    explicit ScriptedDetector(std::shared_ptr<std::vector<cv::Rect>> script)
        : m_script(std::move(script))
    {
    }
    const std::vector<cv::Rect>& detect(const cv::Mat&) override
    {
        m_detections = *m_script;
        return m_detections;
    }

private:
    std::shared_ptr<std::vector<cv::Rect>> m_script;
};

// Nanoseconds the test moves; with `step` set, every reading first moves it on by that much.
struct CaptureClock {
    std::shared_ptr<std::atomic<std::int64_t>> now
        = std::make_shared<std::atomic<std::int64_t>>(5'000'000'000);
    std::shared_ptr<std::atomic<std::int64_t>> step = std::make_shared<std::atomic<std::int64_t>>(0);
    std::function<std::int64_t()> function() const
    {
        auto held = now;
        auto by = step;
        return [held, by] { return held->fetch_add(by->load()) + by->load(); };
    }
    void advanceMilliseconds(std::int64_t milliseconds) { now->fetch_add(milliseconds * 1'000'000); }
    std::int64_t milliseconds() const { return now->load() / 1'000'000; }
};

class RecordingListener : public kren::capture::CaptureListener {
public:
    struct Handed {
        std::shared_ptr<kren::render::Image> picture;
        cv::Point point;
        std::int64_t atMilliseconds;
    };

    explicit RecordingListener(CaptureClock clock = {})
        : m_clock(std::move(clock))
    {
    }

    void onFrame(std::shared_ptr<kren::render::Image> picture, const cv::Point& point) override
    {
        std::lock_guard lock(mutex);
        frames.push_back({ std::move(picture), point, m_clock.milliseconds() });
    }
    void onSendFrame(std::shared_ptr<kren::render::Image> picture, const cv::Point& point) override
    {
        std::lock_guard lock(mutex);
        sends.push_back({ std::move(picture), point, m_clock.milliseconds() });
    }
    bool isPaused() override { return paused.load(); }

    std::size_t frameCount() const
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    std::size_t sendCount() const
    {
        std::lock_guard lock(mutex);
        return sends.size();
    }

    mutable std::mutex mutex;
    std::vector<Handed> frames;
    std::vector<Handed> sends;
    std::atomic<bool> paused { false };

private:
    CaptureClock m_clock;
};

class CaptureClient : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    bool isGuestOrPro() const override { return guest.load(); }
    std::shared_ptr<kren::render::Image> getProfileImage() const override
    {
        std::lock_guard lock(mutex);
        return profile;
    }
    void setProfileImage(std::shared_ptr<kren::render::Image> image)
    {
        std::lock_guard lock(mutex);
        profile = std::move(image);
    }

    std::atomic<bool> guest { false };
    mutable std::mutex mutex;
    std::shared_ptr<kren::render::Image> profile;
};

class CaptureContext : public TestContext {
public:
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto made = std::make_shared<CaptureClient>(std::static_pointer_cast<Context>(self()));
        captureClient = made.get();
        client = made.get();
        return made;
    }
    CaptureClient* captureClient = nullptr;
};

// Initialised and ticked once, so posted events reach the overlays on the next tick.
inline std::shared_ptr<CaptureContext> makeCaptureContext()
{
    auto context = std::make_shared<CaptureContext>();
    context->initialize();
    context->updateFrame();
    return context;
}

// Faces the test sets, for filters without a capture.
class FixedFaces : public kren::capture::FaceSource {
public:
    const std::vector<cv::Rect>& faces() const override { return list; }
    std::vector<cv::Rect> list;
};

} // namespace krentest
