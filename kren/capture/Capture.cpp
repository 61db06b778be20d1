/*
 * Runs a loop that turns webcam frames, or a still picture, into images for a listener. Each cycle
 * subtracts the elapsed time from two countdowns: one paces reading and showing a picture, the
 * other paces sending it. captureFrame reads through readFrame, which opens or switches the camera
 * when needed, then detects faces and runs the filters; its two results tell cycle whether it has
 * a frame, a failed camera or no picture filter. Begin must run before the first cycle, and finish
 * gives back the camera and the marks in the shared options. The flags word links showing and
 * sending, so that a change between still and live pictures is sent promptly.
 */
#include "kren/capture/Capture.h"

#include "engine/file/FileManager.h"
#include "kren/capture/BuiltinPictures.h"
#include "kren/capture/Camera.h"
#include "kren/capture/CaptureListener.h"
#include "kren/capture/FaceDetector.h"
#include "kren/capture/PictureFilters.h"
#include "kren/capture/Stamps.h"
#include "kren/event/FailCaptureEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/Option.h"
#include "kren/render/ImageBridge.h"
#include "tov/Logger.h"
#include "tov/thread/ThreadName.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

namespace kren::capture {

namespace {

constexpr glm::ivec2 kFrameSize { 320, 240 };
constexpr std::uint32_t kCaptureRunning = 1U << 0; // bit of the settings' run-time flags
// Filter-list values from 1 up to this one need the camera; value 5 counts too when pass-through
// is allowed.
constexpr int kLastPictureFilter = 4;
constexpr int kPassThroughValue = 5;

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::atomic<int> Capture::s_instanceCount { 0 };

Capture::Capture(const std::shared_ptr<framework::Context>& context,
    const std::shared_ptr<CaptureListener>& listener, bool allowPassThrough)
    : Capture(context, listener, allowPassThrough, Devices {})
{
}

Capture::Capture(const std::shared_ptr<framework::Context>& context,
    const std::shared_ptr<CaptureListener>& listener, bool allowPassThrough, Devices devices)
    : m_context(context)
    , m_listener(listener)
    , m_camera(devices.camera ? std::move(devices.camera) : createV4l2Camera())
    , m_detector(devices.detector ? std::move(devices.detector) : std::make_unique<FaceDetector>())
    , m_clock(devices.clock ? std::move(devices.clock) : SteadyClock(steadyNanoseconds))
    , m_flags(allowPassThrough ? kPassThroughAllowed : 0U)
    , m_defaultPicture(std::make_shared<render::Image>(defaultStillPicture().clone()))
{
    // Without a context there is no path to load the cascade from, so the detector stays as it was
    // given.
    if (context)
        m_detector->load(context->getFileManager().fullPath(kCascadeResource));
    // Counted last: if anything above throws, the destructor does not run and the count would stay
    // too high.
    s_instanceCount.fetch_add(1);
}

Capture::~Capture()
{
    // The order matters: the thread is joined while the members it uses still exist, the camera is
    // closed next, and only then does the count fall, which lets a waiting capture open the
    // device.
    stop();
    releaseCamera();
    s_instanceCount.fetch_sub(1);
}

std::int64_t Capture::now() const
{
    return m_clock();
}

void Capture::run()
{
    tov::thread::nameCurrentThread("kren_capture");
    // An older capture may still hold the camera until its object is gone.
    while (s_instanceCount.load() > 1) {
        // A stop during the wait returns without finish(), because the run mark and camera limit
        // in the options may still belong to the older capture.
        if (!sleep(10))
            return;
    }
    try {
        begin();
        while (true) {
            if (resumedFromPause() && m_filterOn && !waitAfterResume())
                break;
            cycle();
            if (!sleep(kCyclePeriodMs))
                break;
        }
    } catch (const std::exception& error) {
        // A failure of the picture library ends the capture the normal way.
        tov::Logger(tov::Logger::kError).write(tov::Logger::kError, std::string("capture: ") + error.what());
    }
    // Reached after a stop and after an exception alike, so the camera is closed either way.
    finish();
}

bool Capture::waitAfterResume()
{
    // The camera may take a moment to come back after the pause.
    if (!sleep(100))
        return false;
    // Waits up to 100 x 20 ms = 2 s. A camera that stays closed still gives true; false means only
    // that the sleep was cut short and the loop must end.
    for (int attempt = 0; attempt < 100 && !m_camera->isOpened(); ++attempt) {
        if (!sleep(20))
            return false;
    }
    return true;
}

void Capture::begin()
{
    if (const auto context = m_context.lock()) {
        framework::Option& option = context->getOption();
        option.validateFilter((m_flags.load() & kPassThroughAllowed) != 0);
        option.maxCameraIndex = -1;
        option.runFlags.fetch_or(kCaptureRunning);
    }
    createFilters();
    // Set before the search below, which uses up one quick search itself when it finds nothing.
    m_quickSearchesLeft = kQuickSearches;
    m_searchPeriodMs = kFirstSearchPeriodMs;
    enumerateCameras();
    // Zero makes the first cycle read a picture at once.
    m_frameCountdown = 0;
    m_sendCountdown = 0;
    m_current.reset();
    m_sendPoint = cv::Point(0, 0);
    // Read after the camera search, so the time the search took does not count as elapsed in the
    // first cycle.
    m_previousNanoseconds = now();
    m_filterOn = false;
}

void Capture::createFilters()
{
    for (auto& slot : m_filters)
        slot.reset();
    auto comic = std::make_unique<ComicFilter>(*this);
    comic->setWeights(0.5, 0.5, 0.5);
    auto anim = std::make_unique<AnimFilter>(*this);
    anim->setMasks({ 0xF0, 0x01, 0xFF, 0x00, 0xF0, 0x0F });
    auto pencil = std::make_unique<PencilFilter>(*this);
    pencil->setAperture(1);
    auto zoom = std::make_unique<ZoomFilter>(*this);
    zoom->setMasks({ 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00 });
    zoom->setSpread(0.1F, 1.0F, 1.0F);
    m_filters[1] = std::move(comic);
    m_filters[2] = std::move(anim);
    m_filters[3] = std::move(pencil);
    m_filters[4] = std::move(zoom);
    m_filters[5] = std::make_unique<PassThroughFilter>(*this);
    // Stamps take the slots from 6 on. With 16 slots there is room for exactly ten, and the array
    // access is unchecked, so a longer set needs a larger kFilterSlots.
    auto stamps = createStamps(*this);
    for (std::size_t n = 0; n < stamps.size(); ++n)
        m_filters[6 + n] = std::move(stamps[n]);
}

void Capture::cycle()
{
    const std::int64_t nanoseconds = now();
    const std::int64_t elapsed = (nanoseconds - m_previousNanoseconds) / 1'000'000;
    m_previousNanoseconds = nanoseconds;

    // With 20 ms cycles a countdown of 1000 falls to 20 after 49 cycles and fires on the 50th. It
    // then restarts at the full period, so lateness is not carried over.
    if (m_frameCountdown > elapsed) {
        m_frameCountdown -= static_cast<int>(elapsed);
    } else {
        // Stays false unless a frame arrives, so run() waits for the camera after a pause only if
        // it was delivering before.
        m_filterOn = false;
        m_frameCountdown = kFramePeriodMs;
        cv::Mat frame;
        bool pictureFilterOn = false;
        const bool captured = captureFrame(frame, pictureFilterOn);
        // captureFrame answers true here with no pixels in the frame, so this must return before
        // an image is made from it.
        if (captured && m_skipCount > 0) {
            // The frame cycle that opened a camera shows and sends nothing.
            --m_skipCount;
            return;
        }
        if (captured) {
            m_filterOn = pictureFilterOn;
            m_current = std::make_shared<render::Image>(frame);
            m_sendPoint = cv::Point(160, 120);
            // m_faces keeps the last faces found, so the point stays on them while detection
            // misses. A face at (100, 60) of 80 x 80 gives (140, 100).
            if (!m_faces.empty()) {
                const cv::Rect& face = m_faces.front();
                m_sendPoint = cv::Point(face.x + face.width / 2, face.y + face.height / 2);
            }
            // The old flags tell whether the last picture sent was the still one; if so the live
            // picture goes out in this cycle instead of after the rest of the 10 s.
            const std::uint32_t before = m_flags.fetch_and(~kStillPictureShown);
            if ((before & kStillPictureSent) != 0)
                m_sendCountdown = 0;
        } else if (pictureFilterOn) {
            // A filter is chosen but no frame came. With cameras known, the next frame cycle
            // simply tries again; with none, a search runs once its time has come. Unless that
            // search finds a camera, the previous picture is shown again below.
            if (m_cameraCount.load() < 1 && nanoseconds >= m_nextSearchNanoseconds) {
                enumerateCameras();
                if (m_cameraCount.load() > 0)
                    return;
            }
        } else {
            // The still picture is fetched once and kept until refreshStillPicture() or a live
            // frame clears the bit.
            if ((m_flags.load() & kStillPictureShown) == 0)
                stillPicture(m_current, m_sendPoint);
            const std::uint32_t before = m_flags.fetch_or(kStillPictureShown);
            if ((before & kStillPictureSent) == 0)
                m_sendCountdown = 0;
        }
        if (m_current) {
            if (const auto listener = m_listener.lock())
                listener->onFrame(m_current, cv::Point(160, 120));
        }
    }

    if (!m_current || (m_flags.load() & kSendingDisabled) != 0)
        return;
    const auto listener = m_listener.lock();
    // Returning before the countdown is touched freezes it while the listener is paused.
    if (!listener || listener->isPaused())
        return;
    if (m_sendCountdown > elapsed) {
        m_sendCountdown -= static_cast<int>(elapsed);
        return;
    }
    listener->onSendFrame(m_current, m_sendPoint);
    // Remembers which kind was sent last, which the frame part above compares with to spot a
    // change of kind.
    const bool still = (m_flags.load() & kStillPictureShown) != 0;
    if (still)
        m_flags.fetch_or(kStillPictureSent);
    else
        m_flags.fetch_and(~kStillPictureSent);
    m_sendCountdown = still ? kStillSendPeriodMs : kSendPeriodMs;
}

void Capture::finish()
{
    releaseCamera();
    if (const auto context = m_context.lock()) {
        framework::Option& option = context->getOption();
        option.maxCameraIndex = -1;
        option.runFlags.fetch_and(~kCaptureRunning);
    }
    m_current.reset();
}

// Returns true with a frame, or with m_skipCount above 0 and no frame. On false, pictureFilterOn
// tells a camera failure (true) from no picture filter being chosen (false).
bool Capture::captureFrame(cv::Mat& frame, bool& pictureFilterOn)
{
    pictureFilterOn = false;
    const auto context = m_context.lock();
    if (context) {
        const std::vector<int> list = context->getOption().filterList();
        const int last = (m_flags.load() & kPassThroughAllowed) != 0 ? kPassThroughValue : kLastPictureFilter;
        // Stamps alone do not start the camera: a list of {7} leaves it closed, while {1, 7} opens
        // it and applies both in that order.
        const bool chosen
            = std::any_of(list.begin(), list.end(), [&](int value) { return value >= 1 && value <= last; });
        if (chosen) {
            pictureFilterOn = true;
            if (readFrame(frame)) {
                if (m_skipCount > 0)
                    return true;
                // Detection sees the frame before any filter changes it, and m_faces is updated
                // before the filters run, since they can read it through faces().
                const std::vector<cv::Rect>& found = m_detector->detect(frame);
                if (!found.empty())
                    m_faces = found;
                const auto& client = context->getClient();
                // Without a client, or when isGuestOrPro() is true, the frame is returned
                // unfiltered.
                if (client && !client->isGuestOrPro()) {
                    for (const int value : list) {
                        if (value < 1 || value >= kFilterSlots || !m_filters[static_cast<std::size_t>(value)])
                            continue;
                        // A new Mat for each step keeps a filter's output apart from its input;
                        // the result then becomes the next filter's input.
                        cv::Mat filtered;
                        m_filters[static_cast<std::size_t>(value)]->apply(filtered, frame);
                        frame = filtered;
                    }
                }
                return true;
            }
            context->postEvent(std::make_shared<event::FailCaptureEvent>());
        }
    }
    // Also reached after a failed read, so the next attempt opens the device afresh.
    releaseCamera();
    return false;
}

bool Capture::readFrame(cv::Mat& frame)
{
    if (m_skipCount >= 1)
        return true;
    const int count = m_cameraCount.load();
    if (count > 0) {
        if (const auto context = m_context.lock()) {
            const framework::Option& option = context->getOption();
            // Brings the setting into range: with two cameras, 3 becomes 1 and -1 becomes 0.
            const int wanted
                = std::max(std::min(option.cameraIndex.load(), option.maxCameraIndex.load()), 0) % count;
            if (wanted != m_cameraIndex.load()) {
                // Set first because switchCamera starts its search at this index. Its result is
                // not needed: if nothing opened, the next frame cycle finds the camera closed,
                // tries again and reports the failure.
                m_cameraIndex = wanted;
                releaseCamera();
                switchCamera();
                m_skipCount = 1;
                return true;
            }
        }
    }
    if (m_camera->isOpened()) {
        cv::Mat raw;
        if (!m_camera->read(raw) || raw.empty())
            return false;
        frame = render::cropResize(raw, kFrameSize);
        if (frame.empty())
            return false;
        if (frame.type() != CV_8UC3) {
            // The filters work on blue-green-red; a grey or alpha device frame is brought to it.
            cv::Mat colour;
            // Converts the depth without scaling, so values above 255 saturate. Frames that then
            // have neither one nor four channels count as failed reads.
            frame.convertTo(colour, CV_8U);
            if (colour.channels() == 1)
                cv::cvtColor(colour, frame, cv::COLOR_GRAY2BGR);
            else if (colour.channels() == 4)
                cv::cvtColor(colour, frame, cv::COLOR_BGRA2BGR);
            else
                return false;
        }
        return true;
    }
    if (!switchCamera())
        return false;
    m_skipCount = 1;
    return true;
}

bool Capture::switchCamera()
{
    releaseCamera();
    const int count = m_cameraCount.load();
    if (count <= 0)
        return false;
    // The check above keeps this from dividing by zero. The search goes once round: with three
    // cameras and index 2 it tries 2, 0, 1.
    int index = std::max(m_cameraIndex.load(), 0) % count;
    for (int attempt = 0; attempt < count; ++attempt) {
        if (m_camera->open(index)) {
            m_camera->requestFormat(kFrameSize.x, kFrameSize.y, 5.0);
            // Another camera than the wanted one opened. Storing it in the options as well keeps
            // readFrame from seeing a difference and switching back on the next frame.
            if (index != m_cameraIndex.load()) {
                if (const auto context = m_context.lock()) {
                    framework::Option& option = context->getOption();
                    option.cameraIndex = index;
                    option.markDirty();
                }
                m_cameraIndex = index;
            }
            return true;
        }
        index = (index + 1) % count;
    }
    return false;
}

void Capture::enumerateCameras()
{
    releaseCamera();
    m_cameraCount = 0;
    int last = -1;
    for (int n = 0; n < kMaxCameras; ++n) {
        // Stops at the first index that does not open, so indexes are taken as gapless: devices 0
        // and 2 count as one camera.
        if (!m_camera->open(n))
            break;
        m_camera->release();
        last = n;
    }
    if (const auto context = m_context.lock())
        context->getOption().maxCameraIndex = last;
    const int count = last + 1;
    m_cameraCount = count;
    if (count > 0) {
        // Folds an earlier choice into the new count: index 3 with two cameras becomes 1, and the
        // initial -1 becomes 0.
        m_cameraIndex = std::max(m_cameraIndex.load(), 0) % count;
        m_quickSearchesLeft = kQuickSearches;
        m_searchPeriodMs = kFirstSearchPeriodMs;
        m_saidNoCamera = false;
        return;
    }
    // Every search opens each index and may wake the devices; a missing camera is looked for
    // less and less often.
    if (m_quickSearchesLeft > 0) {
        --m_quickSearchesLeft;
        m_nextSearchNanoseconds = now();
    } else {
        // Waits 2, 4, 8, 16 and then 32 s. The product is formed in 64 bits because 4000 ms in
        // nanoseconds already exceeds a 32-bit int.
        m_nextSearchNanoseconds = now() + std::int64_t { m_searchPeriodMs } * 1'000'000;
        m_searchPeriodMs = std::min(m_searchPeriodMs * 2, kMaxSearchPeriodMs);
    }
    // Logged once per absence; finding a camera clears the mark.
    if (!m_saidNoCamera) {
        m_saidNoCamera = true;
        tov::Logger(tov::Logger::kInfo)
            .write(tov::Logger::kInfo, "capture: no camera found; looking again now and then");
    }
}

void Capture::releaseCamera()
{
    if (m_camera && m_camera->isOpened())
        m_camera->release();
}

// Leaves both outputs untouched when the context or its client is gone. Otherwise the picture is
// shared, not copied, and the point is its centre, (160, 120) for the built-in one.
void Capture::stillPicture(std::shared_ptr<render::Image>& picture, cv::Point& point) const
{
    const auto context = m_context.lock();
    if (!context || !context->getClient())
        return;
    std::shared_ptr<render::Image> still = context->getClient()->getProfileImage();
    if (!still || still->picture().empty())
        still = m_defaultPicture;
    picture = still;
    point = cv::Point(still->picture().cols / 2, still->picture().rows / 2);
}

} // namespace kren::capture
