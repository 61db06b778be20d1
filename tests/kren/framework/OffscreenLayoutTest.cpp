/*
 * Checks the arithmetic that places a 1280x960 offscreen picture in a window. Each table row gives
 * a viewport and the expected result, with a text that names the case on failure. The rectangle
 * from letterboxRectangle is the input of the two predicates, so their tests first require that it
 * exists. The design height is tested apart, from a plain width and height.
 */
#include "kren/framework/OffscreenLayout.h"

#include <gtest/gtest.h>

using kren::framework::coversViewport;
using kren::framework::designHeightForSize;
using kren::framework::drawsTexelForPixel;
using kren::framework::letterboxRectangle;

TEST(Letterbox, RectangleByWindowShape)
{
    struct Row {
        zek::camera::Viewport viewport;
        glm::vec4 expected; // left, top, width, negative height
        const char* why;
    };
    // Scale 1.5 makes the 1280x960 target 1920x1440. Centred in 1080 rows it starts at (1080 -
    // 1440) / 2 = -180, and the stored top is the far edge, -180 + 1440 = 1260, because the height
    // is negative. In a 4:3 case such as 1440x900 the whole target must fit: scale 900 / 960 =
    // 0.9375, width 1200, and 120 left on each side.
    const Row rows[] = {
        { { 0, 0, 1280, 960 }, { 0, 960, 1280, -960 }, "4:3 at the target size: 1:1" },
        { { 0, 0, 1920, 1080 }, { 0, 1260, 1920, -1440 },
            "16:9: scale 1.5, the design frame fills the window" },
        { { 0, 0, 1440, 900 }, { 120, 900, 1200, -900 }, "1.6 is 4:3: bars left and right" },
        { { 0, 0, 1280, 780 }, { 120, 780, 1040, -780 }, "1.641 is still 4:3" },
        { { 0, 0, 1280, 770 }, { 0, 865, 1280, -960 }, "1.662 is 16:9 at scale 1: 770 of 960 rows" },
        { { 0, 0, 1280, 1280 }, { 0, 1120, 1280, -960 }, "narrower than 4:3: bars above and below" },
        { { 0, 0, 2560, 720 }, { 640, 840, 1280, -960 }, "very wide: bars left and right at scale 1" },
        { { 10, 20, 1280, 960 }, { 10, 980, 1280, -960 }, "the viewport's origin moves the rectangle" },
    };
    for (const auto& row : rows) {
        const auto rectangle = letterboxRectangle(row.viewport);
        ASSERT_TRUE(rectangle.has_value()) << row.why;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ((*rectangle)[i], row.expected[i]) << row.why << " component " << i;
        }
    }
}

TEST(Letterbox, NothingForAViewportWithoutArea)
{
    // One side of zero is enough to give no rectangle, and so is a negative width beside a
    // positive height.
    const zek::camera::Viewport empty[]
        = { { 0, 0, 0, 0 }, { 0, 0, 1280, 0 }, { 0, 0, 0, 720 }, { 0, 0, -5, 9 } };
    for (const auto& viewport : empty) {
        EXPECT_FALSE(letterboxRectangle(viewport).has_value());
    }
}

TEST(Letterbox, CoversTheViewportOnlyWithoutBands)
{
    struct Row {
        zek::camera::Viewport viewport;
        bool covers;
        const char* why;
    };
    // A rectangle larger than the viewport still covers it: at 1280x770 the picture spans rows -95
    // to 865. Bars on either axis make the answer false.
    const Row rows[] = {
        { { 0, 0, 1280, 720 }, true, "the program's own size: the design frame fills it" },
        { { 0, 0, 1280, 960 }, true, "4:3 at the target size" },
        { { 0, 0, 1920, 1080 }, true, "16:9 at scale 1.5" },
        { { 0, 0, 1280, 770 }, true, "16:9 at scale 1, rows above and below cut off" },
        { { 10, 20, 1280, 960 }, true, "a moved viewport is still covered" },
        { { 0, 0, 1440, 900 }, false, "4:3 with bars left and right" },
        { { 0, 0, 1280, 780 }, false, "still 4:3: bars left and right" },
        { { 0, 0, 1280, 1280 }, false, "narrower than 4:3: bars above and below" },
        { { 0, 0, 2560, 720 }, false, "very wide: bars left and right" },
    };
    for (const auto& row : rows) {
        const auto rectangle = letterboxRectangle(row.viewport);
        ASSERT_TRUE(rectangle.has_value()) << row.why;
        EXPECT_EQ(coversViewport(*rectangle, row.viewport), row.covers) << row.why;
    }
}

TEST(Letterbox, TexelForPixelOnlyUnscaledOnWholePixels)
{
    struct Row {
        zek::camera::Viewport viewport;
        bool texelForPixel;
        const char* why;
    };
    // Scale 1 is not enough, the edges must also fall on whole pixels: 770 rows start the picture
    // at (770 - 960) / 2 = -95, but 771 rows start it at -94.5.
    const Row rows[] = {
        { { 0, 0, 1280, 720 }, true, "the program's own size" },
        { { 0, 0, 1280, 960 }, true, "the target's size" },
        { { 0, 0, 1280, 770 }, true, "scale 1 with an even band cut off" },
        { { 0, 0, 1280, 771 }, false, "scale 1, but the picture starts half a pixel off" },
        { { 0, 0, 1920, 1080 }, false, "scale 1.5" },
        { { 0, 0, 1440, 900 }, false, "4:3 with bars: scaled" },
        { { 0, 0, 960, 540 }, false, "scaled down" },
    };
    for (const auto& row : rows) {
        const auto rectangle = letterboxRectangle(row.viewport);
        ASSERT_TRUE(rectangle.has_value()) << row.why;
        EXPECT_EQ(drawsTexelForPixel(*rectangle), row.texelForPixel) << row.why;
    }
}

TEST(DesignHeight, FromTheWindowShape)
{
    struct Row {
        int32_t width;
        int32_t height;
        float expected;
    };
    // Between the two clamps the height falls evenly with the aspect ratio: 1.6 lies 0.6 of the
    // way from 4:3 to 16:9, so 960 - 0.6 * 240 = 816.
    const Row rows[] = {
        { 2000, 1000, 720.0f }, // 2:1, clamped to 16:9
        { 1280, 1024, 960.0f }, // 5:4, clamped to 4:3
        { 1440, 900, 816.0f }, // 16:10
        { 1280, 960, 960.0f }, { 1920, 1080, 720.0f }, { 1280, 0, 0.0f }, // no height: no shape
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(designHeightForSize(row.width, row.height), row.expected, 0.01f)
            << row.width << "x" << row.height;
    }
}
