/*
 * Runs the static, windowless rules of the wx front end over tables of inputs and expected
 * answers. They cover fitting a client size to 16:9, turning mouse points into design coordinates,
 * and reading the port and data root from command line texts. The tests need no running
 * application, because they call plain functions and compare the values returned.
 */
#include "kren/platform/wx/Application.h"
#include "kren/platform/wx/Canvas.h"
#include "kren/platform/wx/WindowSizeRule.h"

#include <gtest/gtest.h>

using kren::platform::wx::ClientSize;
using kren::platform::wx::designShapeClientSize;

TEST(WindowSizeRule, KeepsTheClientAreaAt16By9)
{
    // The side that is too short for 16:9 grows. 1300x700 keeps its width, and 1300 * 9 / 16 =
    // 731.25 is cut to 731. 1440x900 keeps its height, and 900 * 16 / 9 gives 1600. 1000x1000
    // becomes 1777 wide, and its height then comes out as 999.
    const std::pair<ClientSize, ClientSize> rows[] = {
        { { 1300, 700 }, { 1300, 731 } },
        { { 1366, 705 }, { 1366, 768 } },
        { { 1000, 1000 }, { 1777, 999 } }, // single-precision truncation
        { { 960, 540 }, { 960, 540 } },
        { { 1280, 720 }, { 1280, 720 } },
        { { 1920, 1080 }, { 1920, 1080 } },
        { { 1440, 900 }, { 1600, 900 } },
    };
    for (const auto& [given, expected] : rows) {
        const auto fitted = designShapeClientSize(given.width, given.height);
        ASSERT_TRUE(fitted.has_value());
        EXPECT_EQ(*fitted, expected) << given.width << "x" << given.height;
        // A second pass over the result keeps it.
        EXPECT_EQ(*designShapeClientSize(fitted->width, fitted->height), expected);
    }
    // A zero width or height has no shape to fit, so the answer is nullopt and callers must test
    // it before use.
    EXPECT_FALSE(designShapeClientSize(0, 720).has_value());
    EXPECT_FALSE(designShapeClientSize(1280, 0).has_value());
}

TEST(MouseMapping, ClientPointsOntoTheDesignSpace)
{
    using kren::platform::wx::Canvas;
    // The design space is 1280x720 with y counted upwards. In a 640x360 client area both axes
    // double, so (639, 359) gives x = 1278 and y = 720 - 718 = 2.
    EXPECT_EQ(Canvas::mapToDesign({ 320, 180 }, { 640, 360 }), wxPoint(640, 360));
    EXPECT_EQ(Canvas::mapToDesign({ 0, 0 }, { 640, 360 }), wxPoint(0, 720));
    EXPECT_EQ(Canvas::mapToDesign({ 639, 359 }, { 640, 360 }), wxPoint(1278, 2));
    // An empty client area must not lead to a division by zero; it answers the same point as the
    // top left corner.
    EXPECT_EQ(Canvas::mapToDesign({ 5, 5 }, { 0, 0 }), wxPoint(0, 720));
}

TEST(CommandLine, PortTextReadsItsLeadingNumber)
{
    using kren::platform::wx::Application;
    // Leading blanks are skipped and reading stops at the first character that is no digit. A text
    // without a number gives 0, and a number too large for int32_t ends at INT32_MAX.
    const std::pair<const char*, int32_t> rows[] = { { "7001", 7001 }, { " 42x", 42 }, { "abc", 0 },
        { "", 0 }, { "-3", -3 }, { "99999999999", INT32_MAX } };
    for (const auto& [text, port] : rows) {
        EXPECT_EQ(Application::portFromText(text), port) << text;
    }
}

TEST(CommandLine, DataRootEndsWithASlashAndHasNoBackslash)
{
    using kren::platform::wx::Application;
    EXPECT_EQ(Application::dataRootFor("/srv/game"), "/srv/game/");
    EXPECT_EQ(Application::dataRootFor("C:\\games\\q"), "C:/games/q/");
    EXPECT_EQ(Application::dataRootFor(wxString::FromUTF8("/home/é")), "/home/\xC3\xA9/");
}

TEST(CommandLine, APortOutsideOneTo65535IsRefusedRatherThanWrapped)
{
    using kren::platform::wx::Application;
    // portFromText() answers 0 for texts without a number. Since 0 is outside the valid range,
    // portOption() turns those texts into nullopt too.
    const std::pair<const char*, std::optional<uint16_t>> rows[] = {
        { "1", 1 },
        { "7001", 7001 },
        { " 42x", 42 }, // the leading number, as before
        { "65535", 65535 },
        { "65536", std::nullopt },
        { "70000", std::nullopt }, // would connect to 4464
        { "-1", std::nullopt }, // would connect to 65535
        { "0", std::nullopt },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { "99999999999", std::nullopt },
    };
    for (const auto& [text, port] : rows) {
        EXPECT_EQ(Application::portOption(text), port) << text;
    }
}
