// The system camera without a device behind the index: every operation answers a failure and none
// throws (the machines that run the tests have no camera at high indices, usually none at all).

#include "kren/capture/Camera.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(V4l2Camera, AMissingDeviceFailsWithoutThrowing)
{
    constexpr int missing = 63;
    ASSERT_FALSE(std::filesystem::exists("/dev/video63"));
    const auto camera = kren::capture::createV4l2Camera();
    EXPECT_FALSE(camera->isOpened());
    EXPECT_FALSE(camera->open(missing));
    EXPECT_FALSE(camera->isOpened());
    camera->requestFormat(320, 240, 5.0);
    cv::Mat frame;
    EXPECT_FALSE(camera->read(frame));
    camera->release();
    camera->release();
    EXPECT_FALSE(camera->open(-1));
}
