#pragma once

// The entries of the capture module (libkren_capture.so): the system camera
// through the video library's V4L2 back end and the face cascade through its
// cascade classifier. The program finds them with dlsym (CaptureModule.h); the
// test programs link the module's sources in and name the entries at link time.

#include "kren/capture/Camera.h"
#include "kren/capture/FaceCascade.h"

#include <memory>

// A new camera, no device open, into `camera`.
extern "C" void kren_capture_make_camera(std::shared_ptr<kren::capture::Camera>* camera);
// A new cascade, nothing loaded, into `cascade`.
extern "C" void kren_capture_make_face_cascade(std::unique_ptr<kren::capture::FaceCascade>* cascade);
