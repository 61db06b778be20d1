#include "engine/text/TextManager.h"
#include "engine/render/BitmapOps.h"
#include "engine/text/TextRenderer.h"
#include "engine/text/TextStyle.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using zek::render::Bitmap;
using zek::text::TextManager;
using zek::text::TextRenderer;
using zek::text::TextStyle;

namespace {

// Answers a bitmap whose size records the style and text it was asked for.
class RecordingRenderer : public TextRenderer {
public:
    RecordingRenderer(TextManager* manager, std::vector<TextStyle>& seen)
        : TextRenderer(manager)
        , m_seen(seen)
    {
    }
    std::shared_ptr<Bitmap> render(const TextStyle& style, std::string_view text) override
    {
        m_seen.push_back(style);
        return zek::render::makeBitmap({ style.size, static_cast<int32_t>(text.size()) });
    }

private:
    std::vector<TextStyle>& m_seen;
};

class StyledManager : public TextManager {
public:
    std::shared_ptr<TextStyle> findStyle(int32_t styleId) override
    {
        lookups.push_back(styleId);
        const auto found = styles.find(styleId);
        return found == styles.end() ? nullptr : std::make_shared<TextStyle>(found->second);
    }
    std::shared_ptr<TextRenderer> createRenderer() override
    {
        ++renderersMade;
        if (!giveRenderer) {
            return {};
        }
        auto renderer = std::make_shared<RecordingRenderer>(this, rendered);
        lastRendererManager = renderer->manager();
        return renderer;
    }

    std::map<int32_t, TextStyle> styles;
    std::vector<int32_t> lookups;
    std::vector<TextStyle> rendered;
    int renderersMade = 0;
    bool giveRenderer = true;
    TextManager* lastRendererManager = nullptr;
};

} // namespace

TEST(TextManager, RenderTextChoosesTheStyle)
{
    StyledManager manager;
    manager.styles[7] = { 7, 48, 3, 4 };

    // Style 0 never asks findStyle and draws with the default style.
    const auto plain = manager.renderText(0, "abc");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(manager.lookups.empty());
    ASSERT_EQ(manager.rendered.size(), 1u);
    EXPECT_EQ(manager.rendered[0].id, 0);
    EXPECT_EQ(manager.rendered[0].size, 32);
    EXPECT_EQ(manager.rendered[0].marginX, 1);
    EXPECT_EQ(manager.rendered[0].marginY, 1);
    EXPECT_EQ(plain->size(), (glm::ivec2 { 32, 3 }));

    // A known style is used; an unknown one falls back to the default.
    manager.renderText(7, "x");
    manager.renderText(9, "x");
    EXPECT_EQ(manager.lookups, (std::vector<int32_t> { 7, 9 }));
    ASSERT_EQ(manager.rendered.size(), 3u);
    EXPECT_EQ(manager.rendered[1].size, 48);
    EXPECT_EQ(manager.rendered[1].marginY, 4);
    EXPECT_EQ(manager.rendered[2].id, 0);
    EXPECT_EQ(manager.rendered[2].size, 32);

    // Every render asks for a fresh renderer, bound to the manager.
    EXPECT_EQ(manager.renderersMade, 3);
    EXPECT_EQ(manager.lastRendererManager, &manager);
}

TEST(TextManager, WithoutARendererTheResultIsEmpty)
{
    StyledManager manager;
    manager.giveRenderer = false;
    EXPECT_EQ(manager.renderText(0, "abc"), nullptr);
    EXPECT_EQ(manager.render(TextStyle {}, "abc"), nullptr);
    EXPECT_EQ(manager.renderersMade, 2);
}

TEST(TextManager, PlainManagerHasNoStylesOrTexts)
{
    TextManager manager;
    EXPECT_EQ(manager.findStyle(1), nullptr);
    EXPECT_EQ(manager.getText(0x12345678u), "");
    // The toolkit's renderer needs a running toolkit application: without one
    // the plain manager draws nothing instead of touching the toolkit.
    EXPECT_NE(manager.createRenderer(), nullptr);
    EXPECT_EQ(manager.renderText(0, "abc"), nullptr);
}
