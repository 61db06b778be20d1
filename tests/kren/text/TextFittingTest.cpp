// The text quad's fitting into its box and the marquee's timing, as values.

#include "kren/text/TextFitting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kren::text;

namespace {

TextQuadInput box(float width, float textWidth, glm::vec2 anchor = { 0.0f, 0.0f })
{
    TextQuadInput input;
    input.size = { width, 30.0f };
    input.textWidth = textWidth;
    input.anchor = anchor;
    return input;
}

// Steps in frames of 1/60 s; answers the offset in pixels of text scrolled past the box's left edge.
float scrolledPixels(const MarqueeState& marquee, float textWidth)
{
    return marqueeUvOffset(marquee).x * textWidth;
}

} // namespace

TEST(TextFittingTest, ALongTextIsCroppedToItsBoxAndAShortOneKeepsItsWidth)
{
    struct Case {
        float boxWidth;
        float textWidth;
        glm::vec2 anchor;
        float quadWidth;
        float uvWidth;
        float left;
    };
    const Case cases[] = {
        { 100, 250, { 0.0f, 0.0f }, 100, 0.4f, 0 }, // the first 100 pixels show
        { 100, 60, { 0.0f, 0.0f }, 60, 1.0f, 0 }, // natural width in a wider box
        { 100, 60, { 0.5f, 0.5f }, 60, 1.0f, -30 }, // centred by the anchor
        { 100, 60, { 1.0f, 0.0f }, 60, 1.0f, -60 }, { 60, 60, { 0.0f, 0.0f }, 60, 1.0f, 0 }, // exactly fits
    };
    for (const Case& c : cases) {
        const TextQuad quad = fitTextQuad(box(c.boxWidth, c.textWidth, c.anchor));
        EXPECT_FLOAT_EQ(quad.width, c.quadWidth) << c.boxWidth << " " << c.textWidth;
        EXPECT_FLOAT_EQ(quad.uvs[1].x - quad.uvs[0].x, c.uvWidth);
        EXPECT_FLOAT_EQ(quad.positions[0].x, c.left);
        EXPECT_FLOAT_EQ(quad.positions[1].x, c.left + c.quadWidth);
        EXPECT_FLOAT_EQ(quad.rightEdge, c.left + c.quadWidth);
        EXPECT_FALSE(quad.marquee); // the marquee is off
    }
    // The default uv rect puts the bitmap's first row at the upper edge.
    const TextQuad quad = fitTextQuad(box(100, 60, { 0.5f, 0.5f }));
    EXPECT_EQ(quad.uvs[0], glm::vec2(0.0f, 1.0f));
    EXPECT_EQ(quad.uvs[3], glm::vec2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(quad.positions[0].y, -15.0f);
    EXPECT_FLOAT_EQ(quad.topEdge, 15.0f);
}

TEST(TextFittingTest, VerticalScaleAndSlantShapeTheQuad)
{
    TextQuadInput input = box(100, 60);
    input.yscale = 0.5f;
    input.slant = 10.0f;
    input.anchor = { 0.0f, 0.0f };
    const TextQuad quad = fitTextQuad(input);
    EXPECT_FLOAT_EQ(quad.height, 15.0f);
    input.yscale = 1.0f;
    const TextQuad slanted = fitTextQuad(input);
    // 30 x sin(10 degrees): the top edge is about 5.2 pixels further right.
    EXPECT_NEAR(slanted.positions[2].x - slanted.positions[0].x, 5.2094f, 1e-3f);
    EXPECT_NEAR(slanted.positions[3].x - slanted.positions[1].x, 5.2094f, 1e-3f);
    EXPECT_FLOAT_EQ(slanted.positions[2].y, 30.0f);
    // The anchor takes the shear into the width it centres.
    input.anchor = { 0.5f, 0.0f };
    const TextQuad centred = fitTextQuad(input);
    EXPECT_NEAR(centred.positions[0].x, -0.5f * (60.0f + 5.2094f), 1e-3f);
}

TEST(TextFittingTest, TheMarqueeWaitsItsDelayAndFiveSecondsThenScrollsAt45PixelsASecond)
{
    TextQuadInput input = box(100, 250);
    input.marquee = true;
    input.marqueeDelay = 0.5f;
    TextQuad quad = fitTextQuad(input);
    ASSERT_TRUE(quad.marquee);
    MarqueeState marquee = *quad.marquee;
    EXPECT_FLOAT_EQ(marquee.period, 350.0f / 250.0f);
    EXPECT_FLOAT_EQ(marquee.visible, 0.4f);
    // At the start the box shows the text's start.
    EXPECT_FLOAT_EQ(scrolledPixels(marquee, 250), 0.0f);

    // 5.5 seconds of frames: still, then moving.
    for (int frame = 0; frame < 330; ++frame) {
        stepMarquee(marquee, 1.0f);
        EXPECT_FLOAT_EQ(scrolledPixels(marquee, 250), 0.0f) << frame;
    }
    EXPECT_EQ(marquee.state, MarqueeState::scrolling);
    for (int frame = 0; frame < 60; ++frame) {
        stepMarquee(marquee, 1.0f);
    }
    EXPECT_NEAR(scrolledPixels(marquee, 250), 45.0f, 1e-2f);

    // After a whole lap (350 pixels) the text is back where it started.
    MarqueeState lap = marquee;
    stepMarquee(lap, 350.0f / 0.75f);
    EXPECT_NEAR(scrolledPixels(lap, 250), 45.0f, 1e-2f);
    // Just before the wrap the text has left the box; just after it stands at the box's right edge.
    MarqueeState gone = marquee;
    stepMarquee(gone, (250.0f - 45.0f) / 0.75f - 0.01f);
    EXPECT_NEAR(scrolledPixels(gone, 250), 250.0f, 0.1f);
    stepMarquee(gone, 0.02f);
    EXPECT_NEAR(scrolledPixels(gone, 250), -100.0f, 0.1f);

    // Frame steps of any length add up the same.
    MarqueeState coarse = *quad.marquee;
    stepMarquee(coarse, 30.0f);
    stepMarquee(coarse, 300.0f);
    stepMarquee(coarse, 60.0f);
    EXPECT_NEAR(scrolledPixels(coarse, 250), 45.0f, 1e-2f);
}

TEST(TextFittingTest, NoMarqueeForATextThatFits)
{
    TextQuadInput input = box(100, 60);
    input.marquee = true;
    EXPECT_FALSE(fitTextQuad(input).marquee);
    input.textWidth = 100;
    EXPECT_FALSE(fitTextQuad(input).marquee);
}
