// The capture loop driven cycle by cycle on the test's thread, with a scripted camera, clock and
// face detector: when the camera opens and is read, what the listener is shown and sent and when,
// camera changes, failures and accounts that see no filters.

#include "../support/CaptureFakes.h"

#include "TempDir.h"

#include "engine/file/FileManager.h"
#include "kren/capture/Capture.h"
#include "kren/capture/PictureFilters.h"
#include "kren/event/FailCaptureEvent.h"
#include "kren/framework/Option.h"
#include "kren/render/ImageBridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using kren::capture::Capture;

// Needed by the detector test that loads a real cascade; the capture loop tests run with a
// scripted detector instead.
constexpr const char* kInstalledCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";

struct Rig {
    explicit Rig(int cameras, std::vector<int> filters, bool allowPassThrough = false)
        : camera(std::make_shared<krentest::FakeCamera>(cameras))
        , listener(std::make_shared<krentest::RecordingListener>(clock))
    {
        // The filter list is set before the Capture exists, because starting the loop may already
        // remove entries from it.
        context->getOption().editFilterList([&](std::vector<int>& list) { list = filters; });
        Capture::Devices devices;
        devices.camera = camera;
        devices.clock = clock.function();
        // The detector shares the list of faces with the rig, so a test can change what is
        // detected while the loop runs.
        devices.detector = std::make_unique<krentest::ScriptedDetector>(faces);
        capture = std::make_unique<Capture>(context, listener, allowPassThrough, std::move(devices));
        // All times in the tests count from here, the moment before the loop begins.
        start = clock.milliseconds();
        capture->begin();
    }

    // Cycles every `step` ms for `milliseconds`, the first one `step` after the last.
    void runFor(int milliseconds, int step = 100)
    {
        for (int spent = 0; spent < milliseconds; spent += step) {
            // Time moves before the cycle, so runFor does not run a cycle at the current time.
            // Tests that need one at 0 call cycle() themselves first.
            clock.advanceMilliseconds(step);
            capture->cycle();
        }
    }

    // Times of the pictures handed out, from the start of the loop.
    static std::vector<std::int64_t> times(
        const std::vector<krentest::RecordingListener::Handed>& handed, std::int64_t from)
    {
        std::vector<std::int64_t> result;
        for (const auto& one : handed)
            result.push_back(one.atMilliseconds - from);
        return result;
    }
    std::vector<std::int64_t> frameTimes() const { return times(listener->frames, start); }
    std::vector<std::int64_t> sendTimes() const { return times(listener->sends, start); }

    int failEvents() const
    {
        // Brings the posted events forward so that they can be counted. The count is a running
        // total: a later call includes the failures already seen by an earlier one.
        context->updateFrame();
        return context->front().count<kren::event::FailCaptureEvent>();
    }

    std::shared_ptr<krentest::CaptureContext> context = krentest::makeCaptureContext();
    krentest::CaptureClock clock;
    std::shared_ptr<krentest::FakeCamera> camera;
    std::shared_ptr<std::vector<cv::Rect>> faces = std::make_shared<std::vector<cv::Rect>>();
    std::shared_ptr<krentest::RecordingListener> listener;
    std::unique_ptr<Capture> capture;
    std::int64_t start = 0;
};

// The picture the loop should show if no filter changes it: the scripted frame of that device and
// read, cropped and scaled to 320 by 240. Reads count from 1.
cv::Mat plainFrame(int device, int readCount)
{
    return kren::render::cropResize(krentest::FakeCamera::deviceFrame(device, readCount), { 320, 240 });
}

// Size and type are compared first because cv::norm throws when they differ. The infinity norm is
// the largest single difference, so 0 means that all pixels agree.
bool samePixels(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

} // namespace

// Filters 7 and 9 alone need no camera picture. The loop shows the still picture once a second, 26
// times from 0 to 25 s although it cycles every 100 ms, and sends it every 10 s.
TEST(CaptureLoop, WithOnlyStampsTheCameraNeverOpensAndTheStillPictureIsSentEveryTenSeconds)
{
    Rig rig(1, { 7, 9 });
    // Counting the cameras at the start opens them too, so that number is taken first and must not
    // grow afterwards.
    const std::size_t enumerationOpens = rig.camera->openCalls().size();
    rig.capture->cycle(); // the first cycle at once
    rig.runFor(25000);

    EXPECT_EQ(rig.camera->openCalls().size(), enumerationOpens);
    EXPECT_EQ(rig.camera->readCount(), 0);
    EXPECT_EQ(rig.frameTimes().size(), 26U); // at 0, 1 s, ..., 25 s
    EXPECT_EQ(rig.sendTimes(), (std::vector<std::int64_t> { 0, 10000, 20000 }));
    for (const auto& frame : rig.listener->frames) {
        EXPECT_EQ(frame.picture->picture().type(), CV_8UC4); // the built-in still picture
        EXPECT_EQ(frame.picture->getSize(), glm::ivec2(320, 240));
        // The centre of a 320 by 240 picture, used as there is no face.
        EXPECT_EQ(frame.point, cv::Point(160, 120));
    }
    ASSERT_FALSE(rig.listener->sends.empty());
    EXPECT_EQ(rig.listener->sends.front().point, cv::Point(160, 120));
    EXPECT_NE(rig.capture->flags() & Capture::kStillPictureShown, 0U);
}

TEST(CaptureLoop, TheProfilePictureStandsInForTheCameraAndANewOneIsTakenWhenAsked)
{
    Rig rig(1, {});
    auto profile = std::make_shared<kren::render::Image>(cv::Mat(100, 200, CV_8UC3, cv::Scalar(1, 2, 3)));
    rig.context->captureClient->setProfileImage(profile);
    rig.capture->cycle();
    ASSERT_EQ(rig.listener->sends.size(), 1U);
    EXPECT_EQ(rig.listener->sends[0].picture, profile);
    // cv::Mat takes rows before columns, so this picture is 200 wide and 100 high, and its centre
    // is (100, 50).
    EXPECT_EQ(rig.listener->sends[0].point, cv::Point(100, 50));

    // A new profile picture is shown only once the still picture is asked for again.
    auto newer = std::make_shared<kren::render::Image>(cv::Mat(60, 80, CV_8UC3, cv::Scalar(4, 5, 6)));
    rig.context->captureClient->setProfileImage(newer);
    rig.runFor(1000);
    ASSERT_FALSE(rig.listener->frames.empty());
    // The loop holds on to the still picture it took first; replacing the profile picture alone
    // has no effect before refreshStillPicture().
    EXPECT_EQ(rig.listener->frames.back().picture, profile);
    rig.capture->refreshStillPicture();
    rig.runFor(1000);
    EXPECT_EQ(rig.listener->frames.back().picture, newer);
}

// The cycle at 0 just opens the camera. Pictures follow from 1 s on, one each second, and every
// second one is sent, beginning with the first: 1, 3 and 5 s.
TEST(CaptureLoop, AFilterChosenFromTheStartOpensTheCameraThenSendsAtOnceAndEveryTwoSeconds)
{
    Rig rig(1, { 2 });
    rig.capture->cycle();
    EXPECT_EQ(rig.camera->openDevice(), 0);
    EXPECT_TRUE(rig.listener->frames.empty()); // the cycle that opens the camera shows nothing
    ASSERT_FALSE(rig.camera->formats.empty());
    EXPECT_EQ(rig.camera->formats.back().width, 320);
    EXPECT_EQ(rig.camera->formats.back().height, 240);
    EXPECT_EQ(rig.camera->formats.back().framesPerSecond, 5.0);

    rig.runFor(6000);
    EXPECT_EQ(rig.frameTimes(), (std::vector<std::int64_t> { 1000, 2000, 3000, 4000, 5000, 6000 }));
    EXPECT_EQ(rig.sendTimes(), (std::vector<std::int64_t> { 1000, 3000, 5000 }));
    // Sixty cycles cause six reads: the camera is read at the pace of the pictures shown, not at
    // every cycle.
    EXPECT_EQ(rig.camera->readCount(), 6);
    ASSERT_FALSE(rig.listener->frames.empty());
    EXPECT_EQ(rig.listener->frames[0].picture->picture().type(), CV_8UC3);
    EXPECT_EQ(rig.listener->frames[0].picture->getSize(), glm::ivec2(320, 240));
}

// Changes from the still picture to the camera and back. The 10 s wait of the still picture must
// not delay the first camera picture: chosen at 3 s, the filter opens the camera at 4 s, and the
// first picture is shown and sent at 5 s.
TEST(CaptureLoop, AFilterChosenAfterTheStillPictureSendsTheFirstCameraPictureAtOnce)
{
    Rig rig(1, { 7 });
    rig.capture->cycle();
    rig.runFor(3000);
    EXPECT_EQ(rig.sendTimes(), (std::vector<std::int64_t> { 0 }));
    rig.context->getOption().setFilter(3, false);

    rig.runFor(1000); // 4 s: the camera opens, nothing shown or sent
    ASSERT_FALSE(rig.listener->frames.empty());
    EXPECT_EQ(rig.frameTimes().back(), 3000);
    EXPECT_EQ(rig.camera->openDevice(), 0);
    rig.runFor(5000);
    EXPECT_EQ(rig.sendTimes(), (std::vector<std::int64_t> { 0, 5000, 7000, 9000 }));
    ASSERT_GE(rig.listener->sends.size(), 2U);
    EXPECT_EQ(rig.listener->sends[1].picture->picture().type(), CV_8UC3);
    // Both still-picture marks are cleared once the camera delivers, so the later return to the
    // still picture sends it at once instead of waiting out an old interval.
    EXPECT_EQ(rig.capture->flags() & (Capture::kStillPictureShown | Capture::kStillPictureSent), 0U);

    // Back to stamps only: the camera is released and the still picture is sent at once.
    rig.context->getOption().setFilter(0, false);
    rig.runFor(1000);
    EXPECT_EQ(rig.camera->openDevice(), -1);
    ASSERT_FALSE(rig.listener->sends.empty());
    EXPECT_EQ(rig.sendTimes().back(), 10000);
    EXPECT_EQ(rig.listener->sends.back().picture->picture().type(), CV_8UC4);
}

// A switch costs one picture: the cycle that notices the new index changes the device and shows
// nothing, and the next picture comes from the new camera.
TEST(CaptureLoop, ACameraSwitchOpensTheOtherCameraAndReadsFromItAtTheNextCycle)
{
    Rig rig(2, { 5 }, true); // the pass-through filter shows the plain frame
    EXPECT_EQ(rig.capture->cameraCount(), 2);
    // The highest index that can be chosen, one less than the number of cameras.
    EXPECT_EQ(rig.context->getOption().maxCameraIndex.load(), 1);
    rig.capture->cycle();
    rig.runFor(2000);
    ASSERT_EQ(rig.listener->frames.size(), 2U);
    // The fake camera gives each device its own colour: 10 in the first channel for device 0 and
    // 50 for device 1. The value can be read here because the pass-through filter leaves the
    // pixels alone.
    EXPECT_EQ(rig.listener->frames.back().picture->picture().at<cv::Vec3b>(5, 5)[0], 10); // device 0

    rig.context->getOption().cameraIndex = 1;
    rig.runFor(1000);
    EXPECT_EQ(rig.listener->frames.size(), 2U); // the switching cycle shows nothing
    EXPECT_EQ(rig.camera->openDevice(), 1);
    EXPECT_EQ(rig.capture->cameraIndex(), 1);
    rig.runFor(1000);
    ASSERT_EQ(rig.listener->frames.size(), 3U);
    EXPECT_EQ(rig.listener->frames.back().picture->picture().at<cv::Vec3b>(5, 5)[0], 50); // device 1
}

// A failed read does not change the device by itself. It releases the camera, and the reopening a
// second later first tries the wanted device and then the next one, going round from 1 to 0.
TEST(CaptureLoop, AnUnopenableCameraMovesToTheNextAndStoresTheChoice)
{
    Rig rig(2, { 1 });
    rig.context->getOption().cameraIndex = 1;
    rig.capture->cycle(); // wanted 1 differs from the start (0): switch
    EXPECT_EQ(rig.camera->openDevice(), 1);
    rig.camera->setPresent(1); // device 1 goes away
    rig.camera->failReads(1);
    rig.runFor(1000); // the read fails: released
    EXPECT_EQ(rig.camera->openDevice(), -1);
    rig.runFor(1000); // reopening tries 1, then 0, and keeps 0
    EXPECT_EQ(rig.camera->openDevice(), 0);
    // The device that did open is written back to the settings, so the setting and the open camera
    // agree again.
    EXPECT_EQ(rig.context->getOption().cameraIndex.load(), 0);
}

TEST(CaptureLoop, GuestAndProAccountsSeeThePlainCameraPicture)
{
    for (const bool guest : { true, false }) {
        Rig rig(1, { 2, 9 });
        *rig.faces = { cv::Rect(120, 80, 60, 60) };
        rig.context->captureClient->guest = guest;
        rig.capture->cycle();
        rig.runFor(1000);
        ASSERT_EQ(rig.listener->frames.size(), 1U);
        const cv::Mat& shown = rig.listener->frames[0].picture->picture();
        // The expected result is the guest value itself: for a guest the picture must equal the
        // plain frame, and without the mark the filters must have changed it.
        EXPECT_EQ(samePixels(shown, plainFrame(0, 1)), guest);
    }
}

// Two loops see the same frames, one with a clean list and one with stray entries around the same
// filter; their pictures must be identical.
TEST(CaptureLoop, FilterEntriesOutsideOneToFifteenAreIgnored)
{
    Rig plain(1, { 1 });
    Rig noisy(1, { 1, 0, 99, -3, 16 });
    for (Rig* rig : { &plain, &noisy }) {
        rig->capture->cycle();
        rig->runFor(1000);
        ASSERT_EQ(rig->listener->frames.size(), 1U);
    }
    const cv::Mat& expected = plain.listener->frames[0].picture->picture();
    // Without this check, two pictures that were both left unfiltered would also satisfy the
    // comparison below.
    EXPECT_FALSE(samePixels(expected, plainFrame(0, 1))); // the comic filter ran
    EXPECT_TRUE(samePixels(noisy.listener->frames[0].picture->picture(), expected));
}

// The point sent is the centre of the first face: 100 + 40 / 2 = 120 and 50 + 60 / 2 = 80. The
// picture that is shown keeps the picture's centre as its point.
TEST(CaptureLoop, TheSendPointIsTheFirstFaceAndFacesStayWhereTheyWereLastSeen)
{
    Rig rig(1, { 4, 6 });
    *rig.faces = { cv::Rect(100, 50, 40, 60), cv::Rect(10, 10, 30, 30) };
    rig.capture->cycle();
    rig.runFor(1000);
    ASSERT_EQ(rig.listener->sends.size(), 1U);
    EXPECT_EQ(rig.listener->sends[0].point, cv::Point(120, 80));
    ASSERT_FALSE(rig.listener->frames.empty());
    EXPECT_EQ(rig.listener->frames[0].point, cv::Point(160, 120));

    rig.faces->clear(); // the face is lost: the last detection stays
    // Two more seconds reach the next send at 3 s, by which time the detector has reported no
    // face.
    rig.runFor(2000);
    ASSERT_EQ(rig.listener->sends.size(), 2U);
    EXPECT_EQ(rig.listener->sends[1].point, cv::Point(120, 80));
    EXPECT_EQ(rig.capture->faces().size(), 2U);
}

// A failure is posted at 0, 1, 2 and 3 s, four in all. After each one the cameras are counted
// again, which is how a camera plugged in later is found without a restart.
TEST(CaptureLoop, WithoutACameraAFailureIsPostedEverySecondAndTheCamerasAreCountedAgain)
{
    Rig rig(0, { 1 });
    rig.capture->cycle();
    rig.runFor(3000);
    EXPECT_EQ(rig.failEvents(), 4);
    EXPECT_TRUE(rig.listener->frames.empty());
    EXPECT_GE(rig.camera->openCalls().size(), 5U); // the counting at the start and after every failure
    // With no camera, one less than the count gives -1, meaning no index can be chosen.
    EXPECT_EQ(rig.context->getOption().maxCameraIndex.load(), -1);

    rig.camera->setPresent(1);
    // At 4 s the loop still knows of no camera, so it posts the fifth failure and finds the new
    // one while counting. It opens it at 5 s and shows the first picture at 6 s.
    rig.runFor(1000); // fails once more, then finds the camera
    EXPECT_EQ(rig.failEvents(), 5);
    EXPECT_EQ(rig.capture->cameraCount(), 1);
    rig.runFor(1000); // opens it
    EXPECT_TRUE(rig.listener->frames.empty());
    rig.runFor(1000);
    EXPECT_EQ(rig.listener->frames.size(), 1U);
    EXPECT_EQ(rig.failEvents(), 5);
}

// The listener gets a picture even in the second of the failure: the previous one is handed out
// again. The camera is released in that cycle, reopened in the next and delivers again in the one
// after.
TEST(CaptureLoop, AReadFailureKeepsTheLastPictureAndReopensTheCamera)
{
    Rig rig(1, { 3 });
    rig.capture->cycle();
    rig.runFor(1000);
    ASSERT_EQ(rig.listener->frames.size(), 1U);
    const auto last = rig.listener->frames[0].picture;
    rig.camera->failReads(1);
    rig.runFor(1000);
    EXPECT_EQ(rig.failEvents(), 1);
    EXPECT_EQ(rig.camera->openDevice(), -1);
    ASSERT_EQ(rig.listener->frames.size(), 2U);
    // Compares the pointers, so this is the very same picture object and not an equal copy.
    EXPECT_EQ(rig.listener->frames[1].picture, last);
    rig.runFor(1000); // reopened, nothing shown
    EXPECT_EQ(rig.camera->openDevice(), 0);
    EXPECT_EQ(rig.listener->frames.size(), 2U);
    rig.runFor(1000);
    ASSERT_EQ(rig.listener->frames.size(), 3U);
    EXPECT_NE(rig.listener->frames[2].picture, last);
}

// Of six devices four are counted, so the highest index is 3. The setting 5 leads to device 3, and
// the devices beyond are not even tried during the counting.
TEST(CaptureLoop, OnlyTheFirstFourCamerasAreUsed)
{
    Rig rig(6, { 5 }, true);
    EXPECT_EQ(rig.capture->cameraCount(), 4);
    EXPECT_EQ(rig.context->getOption().maxCameraIndex.load(), 3);
    rig.context->getOption().cameraIndex = 5;
    rig.capture->cycle();
    rig.runFor(3000);
    EXPECT_EQ(rig.camera->openDevice(), 3);
    for (const int index : rig.camera->openCalls())
        EXPECT_LT(index, 4);
}

// Pausing stops the sending but not the showing: pictures arrive at 0, 1, 2 and 3 s. The send that
// was due stays due, so it goes out in the first cycle after the pause.
TEST(CaptureLoop, APausedListenerAndDisabledSendingGetNoPicturesToSend)
{
    Rig rig(1, {});
    rig.listener->paused = true;
    rig.capture->cycle();
    rig.runFor(3000);
    EXPECT_TRUE(rig.listener->sends.empty());
    EXPECT_EQ(rig.listener->frames.size(), 4U);
    rig.listener->paused = false;
    rig.runFor(100);
    EXPECT_EQ(rig.listener->sends.size(), 1U); // held back, so due at once
    rig.capture->disableSending();
    // Long enough for three of the 10 s intervals, so a send that was merely delayed would show
    // up.
    rig.runFor(30000);
    EXPECT_EQ(rig.listener->sends.size(), 1U);
}

// The lowest bit of runFlags and the highest camera index are valid while the loop runs, and
// finish() resets both and closes the camera. Filter 5 is removed from the stored settings at the
// start, not merely skipped, because the rig does not allow pass-through.
TEST(CaptureLoop, TheRunMarksOfTheSettingsAreSetWhileItRunsAndAPassThroughFilterNeedsLeave)
{
    Rig rig(2, { 5, 8 }, false);
    kren::framework::Option& option = rig.context->getOption();
    EXPECT_EQ(option.filterList(), (std::vector<int> { 8 })); // not allowed here: removed at the start
    EXPECT_NE(option.runFlags.load() & 1U, 0U);
    EXPECT_EQ(option.maxCameraIndex.load(), 1);
    option.setFilter(1, false);
    rig.capture->cycle();
    EXPECT_TRUE(rig.camera->isOpened());
    rig.capture->finish();
    EXPECT_FALSE(rig.camera->isOpened());
    EXPECT_EQ(option.runFlags.load() & 1U, 0U);
    EXPECT_EQ(option.maxCameraIndex.load(), -1);
}

// Built by hand because the rig always supplies a context. Three seconds of cycles must neither
// crash nor read the camera.
TEST(CaptureLoop, WithoutAContextNothingIsShownAndNothingIsPosted)
{
    krentest::CaptureClock clock;
    auto listener = std::make_shared<krentest::RecordingListener>(clock);
    Capture::Devices devices;
    auto camera = std::make_shared<krentest::FakeCamera>(1);
    devices.camera = camera;
    devices.clock = clock.function();
    Capture capture(nullptr, listener, false, std::move(devices));
    capture.begin();
    for (int n = 0; n < 30; ++n) {
        clock.advanceMilliseconds(100);
        capture.cycle();
    }
    capture.finish();
    EXPECT_TRUE(listener->frames.empty());
    EXPECT_EQ(camera->readCount(), 0);
}

TEST(CaptureLoop, TheListenerMayGoAway)
{
    Rig rig(1, { 1 });
    rig.capture->cycle();
    // The rig's own pointer is empty from here on, so frameTimes() and sendTimes() must not be
    // called any more. The camera is still read once a second.
    rig.listener.reset();
    rig.runFor(5000); // pictures are dropped without a listener
    EXPECT_EQ(rig.camera->readCount(), 5);
}

TEST(FaceDetector, LoadsTheCascadeThroughTheFileManagerAndFindsNothingInAFlatPicture)
{
    ASSERT_TRUE(std::filesystem::exists(kInstalledCascade)) << "the opencv-data package is missing";
    qvtest::TempDir root;
    // copy_file does not create directories, so the folder for the cascade has to exist first.
    std::filesystem::create_directories(root.path() / "resource/capture");
    std::filesystem::copy_file(kInstalledCascade, root.path() / Capture::kCascadeResource);
    auto context = krentest::makeCaptureContext();
    // The root points into the temporary folder, so that fullPath leads to the copy and the load
    // goes through the same lookup as in the program.
    context->getFileManager().setRootDirectory(root.str() + "/");

    kren::capture::FaceDetector detector;
    ASSERT_TRUE(detector.load(context->getFileManager().fullPath(Capture::kCascadeResource)));
    EXPECT_TRUE(detector.isLoaded());
    EXPECT_TRUE(detector.detect(cv::Mat(240, 320, CV_8UC3, cv::Scalar(128, 128, 128))).empty());
    EXPECT_TRUE(detector.detect(cv::Mat(240, 320, CV_8UC1)).empty()); // not a colour frame: no search
}

// Tries a path without a file, an XML document that breaks off and a text that is not XML. Each
// load must report false without letting an exception out, and a detector left empty must answer a
// search with no faces.
TEST(FaceDetector, AMissingOrMalformedCascadeLeavesTheDetectorEmpty)
{
    qvtest::TempDir root;
    const auto broken = root.write("broken.xml", "<?xml version=\"1.0\"?><opencv_storage><cascade>");
    const auto text = root.write("text.xml", "no cascade here");
    for (const std::string& path :
        { (root.path() / "missing.xml").string(), broken.string(), text.string() }) {
        kren::capture::FaceDetector detector;
        EXPECT_FALSE(detector.load(path)) << path;
        EXPECT_FALSE(detector.isLoaded());
        EXPECT_TRUE(detector.detect(plainFrame(0, 1)).empty());
    }
}
