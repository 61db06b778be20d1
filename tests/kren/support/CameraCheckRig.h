#pragma once
// The camera check window of a scene over the pack's own camera level, its capture on a fake camera
// with a clock that moves a second on every reading (so every capture cycle shows a frame) and a
// detector that finds no face.

#include "../sight/SceneFixture.h"
#include "../ui/UiFixture.h"
#include "CaptureFakes.h"

#include "kren/capture/Capture.h"
#include "kren/ui/CameraCheck.h"

#include <opencv2/core/utility.hpp>

#include <memory>

namespace krentest {

struct CameraCheckRig {
    CameraCheckRig()
    {
        // As the program sets it at start: OpenCV's loops run on the calling thread.
        cv::setNumThreads(1);
        clock.step->store(1'000'000'000);
        ui.compilePackEntry("ui/camera/camera.tmclsx");
        ui.compilePackEntry("ui/camera/camera.tmlvlx");
        ui.context->texts = { { 0x66ce52db, "TITLE" }, { 0x2a85f851, "CAMERA" }, { 0x071e98ba, "CHECK" },
            { 0x17bf8770, "NOTICE A" }, { 0x0eb6d6ca, "NOTICE B" } };
        ui.context->initialize();
        scene = std::make_shared<RecordingSight>(ui.context);
        scene->createUiManager();
        scene->createWindows();
        EXPECT_TRUE(ui.settle());
        window = scene->cameraCheckWindow();
        if (window) {
            window->setDeviceSource([this] { return devices(); });
        }
    }

    kren::capture::Capture::Devices devices()
    {
        kren::capture::Capture::Devices made;
        made.camera = camera;
        made.clock = clock.function();
        made.detector = std::make_unique<ScriptedDetector>(std::make_shared<std::vector<cv::Rect>>());
        return made;
    }

    UiFixture ui;
    CaptureClock clock;
    std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>(1);
    std::shared_ptr<RecordingSight> scene;
    std::shared_ptr<kren::ui::CameraCheck> window;
};

} // namespace krentest
