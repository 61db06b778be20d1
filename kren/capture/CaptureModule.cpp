/*
 * Finds the two factory functions that make cameras and face cascades, and hides from callers
 * whether they were linked in or opened from a shared library. captureModule settles that choice
 * once and keeps the answer in a static; prepareCaptureModule merely triggers it early on another
 * thread. cameraFrom and cascadeFrom then call the factories, and both accept a module without
 * entries.
 */
#include "kren/capture/CaptureModule.h"

#include "tov/FormatTime.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>

// Defined where the module's sources are linked in (the test programs); the program opens the module.
extern "C" void kren_capture_make_camera(std::shared_ptr<kren::capture::Camera>* camera) __attribute__((weak));
extern "C" void kren_capture_make_face_cascade(std::unique_ptr<kren::capture::FaceCascade>* cascade)
    __attribute__((weak));

namespace kren::capture {

namespace {

// A camera with no device behind any index.
class MissingCamera final : public Camera {
public:
    bool open(int) override { return false; }
    bool isOpened() const override { return false; }
    void requestFormat(int, int, double) override { }
    bool read(cv::Mat&) override { return false; }
    void release() override { }
};

} // namespace

CaptureModule openCaptureModule(const std::string& path)
{
    CaptureModule module;
    // RTLD_NOW resolves the library's undefined functions here, so an unmet dependency shows up as
    // an error text instead of at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        module.error = why ? why : "cannot be opened";
        return module;
    }
    const auto camera = reinterpret_cast<CaptureModule::CameraMaker>(dlsym(handle, "kren_capture_make_camera"));
    const auto cascade
        = reinterpret_cast<CaptureModule::CascadeMaker>(dlsym(handle, "kren_capture_make_face_cascade"));
    // Both entries are required. With only one, the library is closed before either pointer is
    // stored, so no caller gets an address in unmapped code.
    if (!camera || !cascade) {
        module.error = "no camera or face cascade entry";
        dlclose(handle);
        return module;
    }
    module.makeCamera = camera;
    module.makeCascade = cascade;
    return module;
}

const CaptureModule& captureModule()
{
    // A function-local static is initialised once, and threads arriving meanwhile block until the
    // lambda returns. A failed opening is kept too and not retried.
    static const CaptureModule module = []() -> CaptureModule {
        // A weak function that nothing defines has a null address, which is how the linked-in case
        // is told apart.
        if (&kren_capture_make_camera != nullptr && &kren_capture_make_face_cascade != nullptr) {
            CaptureModule linked;
            linked.makeCamera = &kren_capture_make_camera;
            linked.makeCascade = &kren_capture_make_face_cascade;
            return linked;
        }
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::string path = (program.parent_path() / "libkren_capture.so").string();
        CaptureModule opened = error ? CaptureModule {} : openCaptureModule(path);
        if (error)
            opened.error = "the program's folder: " + error.message();
        if (!opened.error.empty()) {
            std::fprintf(stderr, "%s capture module not loaded (%s); no camera and no face detection\n",
                tov::formatTime("%F %T").c_str(), opened.error.c_str());
        }
        return opened;
    }();
    return module;
}

void prepareCaptureModule()
{
    // The future of an asynchronous call waits for it when destroyed, so an exit never leaves the
    // opening half done.
    static std::once_flag once;
    static std::future<void> opening;
    std::call_once(once, [] { opening = std::async(std::launch::async, [] { captureModule(); }); });
}

std::shared_ptr<Camera> cameraFrom(const CaptureModule& module)
{
    std::shared_ptr<Camera> camera;
    if (module.makeCamera)
        module.makeCamera(&camera);
    if (!camera)
        camera = std::make_shared<MissingCamera>();
    return camera;
}

std::unique_ptr<FaceCascade> cascadeFrom(const CaptureModule& module)
{
    std::unique_ptr<FaceCascade> cascade;
    if (module.makeCascade)
        module.makeCascade(&cascade);
    return cascade;
}

std::shared_ptr<Camera> createV4l2Camera()
{
    return cameraFrom(captureModule());
}

} // namespace kren::capture
