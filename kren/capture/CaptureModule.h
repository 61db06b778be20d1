#pragma once

// The camera and the face cascade come from the capture module
// (libkren_capture.so beside the program): the video input and detection
// libraries it brings cost start-up time and memory, and the title and home
// screens never use them. The module is opened on the first camera or cascade
// asked for, or ahead of it by `prepareCaptureModule`; the test programs link its sources in instead and name its entries
// at link time. When it cannot be opened, one line on standard error says why,
// cameras never open (the capture's no-camera path) and no cascade loads (no
// face is found).
//
// Threads: any; the module is opened once.

#include "kren/capture/Camera.h"
#include "kren/capture/FaceCascade.h"

#include <memory>
#include <string>

namespace kren::capture {

struct CaptureModule {
    using CameraMaker = void (*)(std::shared_ptr<Camera>*);
    using CascadeMaker = void (*)(std::unique_ptr<FaceCascade>*);
    CameraMaker makeCamera = nullptr;
    CascadeMaker makeCascade = nullptr;
    // Why the module gave no entries; empty when it did.
    std::string error;
};

// The module at `path` opened and its two entries looked up (never closed again).
CaptureModule openCaptureModule(const std::string& path);

// The program's module: the linked-in entries, or the module beside the
// program, opened on the first call.
const CaptureModule& captureModule();

// Opens the program's module on a thread of its own, once, and returns at
// once: mapping the video and detection libraries takes a few hundred
// milliseconds, which the battle spends while its table loads rather than in
// the frame that seats the local player. A `captureModule` call meanwhile waits
// for that opening to end.
void prepareCaptureModule();

// The module's camera, or a camera without any device when the module gave none.
std::shared_ptr<Camera> cameraFrom(const CaptureModule& module);
// The module's cascade, not loaded; empty when the module gave none.
std::unique_ptr<FaceCascade> cascadeFrom(const CaptureModule& module);

} // namespace kren::capture
