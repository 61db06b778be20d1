// The toolkit's text renderer draws with a system font into a memory bitmap;
// it needs the toolkit application, so it runs with the window tests.

#include "WxTestApplication.h"

#include "engine/platform/wx/TextRenderer.h"
#include "engine/render/Bitmap.h"
#include "engine/text/TextManager.h"
#include "engine/text/TextStyle.h"

using zek::render::Pixel;
using zek::text::TextManager;
using zek::text::TextStyle;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new zektest::WxEnvironment);

} // namespace

TEST(ToolkitTextRenderer, PlainManagerDrawsWhiteTextOnOpaqueBlackInsideTheMargins)
{
    TextManager manager;
    const auto renderer = manager.createRenderer();
    ASSERT_TRUE(dynamic_cast<zek::platform::wx::TextRenderer*>(renderer.get()));
    EXPECT_EQ(renderer->manager(), &manager);

    const TextStyle style { 0, 32, 5, 3 };
    const auto bitmap = manager.render(style, "Quorvane");
    ASSERT_TRUE(bitmap);
    EXPECT_GT(bitmap->width(), 40 + 10);
    EXPECT_GT(bitmap->height(), 20 + 6);
    int white = 0;
    for (int32_t y = 0; y < bitmap->height(); ++y) {
        for (int32_t x = 0; x < bitmap->width(); ++x) {
            const Pixel pixel = bitmap->at(x, y);
            EXPECT_EQ(pixel.a, 255);
            const bool margin = x < style.marginX || x >= bitmap->width() - style.marginX || y < style.marginY
                || y >= bitmap->height() - style.marginY;
            if (margin) {
                EXPECT_EQ(pixel, (Pixel { 0, 0, 0, 255 })) << x << "," << y;
            }
            white += pixel == Pixel { 255, 255, 255, 255 } ? 1 : 0;
        }
    }
    EXPECT_GT(white, 30);
}

TEST(ToolkitTextRenderer, DefaultStyleAndNothingToDraw)
{
    TextManager manager;
    const auto line = manager.renderText(0, "Ag");
    ASSERT_TRUE(line);
    // One pixel of margin around the measured extent.
    const auto wider = manager.render({ 0, 32, 2, 1 }, "Ag");
    ASSERT_TRUE(wider);
    EXPECT_EQ(wider->width(), line->width() + 2);
    EXPECT_EQ(wider->height(), line->height());

    EXPECT_FALSE(manager.renderText(0, ""));
    EXPECT_FALSE(manager.render({ 0, 32, -1, 1 }, "A"));
    EXPECT_FALSE(manager.render({ 0, 0, 1, 1 }, "A"));
    // Invalid UTF-8 converts to an empty wide text, which has no extent.
    EXPECT_FALSE(manager.renderText(0, "\xFF\xFE"));
}
