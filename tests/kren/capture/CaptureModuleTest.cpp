// The capture module the program opens with its first capture: the module the build made opens and
// gives a working camera and cascade; a module that cannot be opened, or has no entries, says why and
// leaves a capture on its no-camera path; and the program itself needs neither the video input nor
// the face detection library (nor the file codecs) to start, while the module needs the first two.

#include "../support/CaptureFakes.h"
#include "TempDir.h"

#include "kren/capture/Capture.h"
#include "kren/capture/CaptureModule.h"
#include "kren/event/FailCaptureEvent.h"
#include "kren/framework/Option.h"

#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kren::capture::Capture;
using kren::capture::CaptureModule;

constexpr const char* kInstalledCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";

// The libraries an ELF file names as needed (its dynamic section's DT_NEEDED entries); empty when the
// file is no 64-bit ELF file with a dynamic section.
std::vector<std::string> neededLibraries(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header {};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    in.seekg(static_cast<std::streamoff>(header.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections.data()),
            static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr))))
        return {};
    const auto read = [&](const Elf64_Shdr& section) {
        std::string bytes(section.sh_size, '\0');
        in.seekg(static_cast<std::streamoff>(section.sh_offset));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    std::vector<std::string> needed;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size())
            continue;
        const std::string dynamic = read(section);
        const std::string names = read(sections[section.sh_link]);
        for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.size(); at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry {};
            std::copy_n(dynamic.data() + at, sizeof entry, reinterpret_cast<char*>(&entry));
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < names.size())
                needed.emplace_back(names.c_str() + entry.d_un.d_val);
        }
    }
    return needed;
}

bool needs(const std::vector<std::string>& needed, const std::string& prefix)
{
    return std::any_of(
        needed.begin(), needed.end(), [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}

} // namespace

TEST(CaptureModule, TheBuiltModuleGivesACameraAndACascadeThatWork)
{
    const CaptureModule module = kren::capture::openCaptureModule(KREN_CAPTURE_MODULE);
    ASSERT_EQ(module.error, "");
    ASSERT_NE(module.makeCamera, nullptr);
    ASSERT_NE(module.makeCascade, nullptr);

    ASSERT_FALSE(std::filesystem::exists("/dev/video61"));
    const auto camera = kren::capture::cameraFrom(module);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(camera->open(61));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // the module quietens the library too
    EXPECT_FALSE(camera->isOpened());
    cv::Mat frame;
    EXPECT_FALSE(camera->read(frame));
    camera->release();

    ASSERT_TRUE(std::filesystem::exists(kInstalledCascade)) << "the opencv-data package is missing";
    qvtest::TempDir dir;
    const auto broken = dir.write("broken.xml", "<?xml version=\"1.0\"?><opencv_storage><cascade>");
    auto cascade = kren::capture::cascadeFrom(module);
    ASSERT_NE(cascade, nullptr);
    EXPECT_FALSE(cascade->load(broken.string()));
    EXPECT_FALSE(cascade->load((dir.path() / "missing.xml").string()));
    ASSERT_TRUE(cascade->load(kInstalledCascade));
    std::vector<cv::Rect> faces { cv::Rect(1, 2, 3, 4) };
    cascade->find(cv::Mat(240, 320, CV_8UC1, cv::Scalar(128)), faces);
    EXPECT_TRUE(faces.empty()); // cleared, and nothing in a flat picture
}

TEST(CaptureModule, AModuleThatCannotBeOpenedOrHasNoEntriesSaysWhyAndGivesNoDevices)
{
    qvtest::TempDir dir;
    struct Case {
        const char* what;
        std::string path;
        const char* because; // a part of the error
    };
    const Case cases[] = {
        { "missing", (dir.path() / "libkren_capture.so").string(), "No such file" },
        { "not a library", dir.write("text/libkren_capture.so", "not a library").string(), "too short" },
        { "a library without the entries", "libz.so.1", "no camera or face cascade entry" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaptureModule module = kren::capture::openCaptureModule(c.path);
        EXPECT_NE(module.error, "");
        EXPECT_NE(module.error.find(c.because), std::string::npos) << module.error;
        EXPECT_EQ(module.makeCamera, nullptr);
        EXPECT_EQ(module.makeCascade, nullptr);
        EXPECT_EQ(kren::capture::cascadeFrom(module), nullptr);
        const auto camera = kren::capture::cameraFrom(module);
        ASSERT_NE(camera, nullptr);
        for (int index = 0; index < Capture::kMaxCameras; ++index)
            EXPECT_FALSE(camera->open(index));
        EXPECT_FALSE(camera->isOpened());
    }
}

// With the camera a missing module leaves, a capture with a picture filter chosen finds no camera,
// posts a failure every second and shows nothing; without a picture filter it shows and sends the
// still picture, as it does on a machine without a camera.
TEST(CaptureModule, ACaptureWithoutTheModuleTakesTheNoCameraPath)
{
    const CaptureModule missing = kren::capture::openCaptureModule("/nonexistent/libkren_capture.so");
    auto context = krentest::makeCaptureContext();
    context->getOption().editFilterList([](std::vector<int>& list) { list = { 1 }; });
    krentest::CaptureClock clock;
    auto listener = std::make_shared<krentest::RecordingListener>(clock);
    Capture::Devices devices;
    devices.camera = kren::capture::cameraFrom(missing);
    devices.clock = clock.function();
    Capture capture(context, listener, false, std::move(devices));

    testing::internal::CaptureStderr();
    capture.begin();
    for (int second = 0; second < 5; ++second) {
        capture.cycle();
        clock.advanceMilliseconds(1000);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.cameraCount(), 0);
    EXPECT_EQ(context->getOption().maxCameraIndex.load(), -1);
    EXPECT_NE(log.find("capture: no camera found"), std::string::npos) << log;
    context->updateFrame();
    EXPECT_EQ(context->front().count<kren::event::FailCaptureEvent>(), 5);
    EXPECT_EQ(listener->frameCount(), 0U);

    context->getOption().editFilterList([](std::vector<int>& list) { list = { 6 }; }); // a stamp only
    capture.cycle();
    ASSERT_EQ(listener->frameCount(), 1U);
    ASSERT_EQ(listener->sendCount(), 1U);
    EXPECT_EQ(listener->frames.front().picture->getSize(), glm::ivec2(320, 240)); // the built-in picture
    capture.finish();
}

// The title and home screens run without the video input and face detection libraries: only the
// module needs them. The program decodes and encodes pictures without the library's file codecs.
TEST(CaptureModule, OnlyTheModuleNeedsTheVideoInputAndFaceDetectionLibraries)
{
    const std::vector<std::string> program = neededLibraries(KREN_PROGRAM);
    ASSERT_TRUE(needs(program, "libopencv_core.so")) << "no dynamic section read from " << KREN_PROGRAM;
    const std::vector<std::string> module = neededLibraries(KREN_CAPTURE_MODULE);
    for (const char* library : { "libopencv_videoio.so", "libopencv_objdetect.so", "libopencv_imgcodecs.so",
             "libopencv_dnn.so", "libopencv_calib3d.so" })
        EXPECT_FALSE(needs(program, library)) << library;
    EXPECT_TRUE(needs(module, "libopencv_videoio.so"));
    EXPECT_TRUE(needs(module, "libopencv_objdetect.so"));
}
