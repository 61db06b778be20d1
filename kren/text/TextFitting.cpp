/*
 * Computes a text quad's corners and texture coordinates from its box, and moves an overlong text
 * through it. `fitTextQuad` creates the marquee state, `stepMarquee` advances it each frame, and
 * `marqueeUvOffset` turns it into a texture shift.
 */
#include "kren/text/TextFitting.h"

#include <algorithm>
#include <cmath>

namespace kren::text {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTicksPerSecond = 60.0f;
constexpr float kPauseTicks = 300.0f;
constexpr float kPixelsPerTick = 0.75f;

} // namespace

TextQuad fitTextQuad(const TextQuadInput& input)
{
    TextQuad quad;
    const float boxWidth = input.size.x;
    const float height = input.size.y * input.yscale;
    const float textWidth = input.textWidth;
    float uvWidth = input.uvRect.z;
    if (boxWidth < textWidth) {
        quad.width = boxWidth;
        // Shrinks the texture window with the quad, so the glyphs are cropped rather than
        // squeezed: box 200 and text 300 show 2/3 of the width.
        uvWidth *= boxWidth / textWidth;
        if (input.marquee) {
            MarqueeState marquee;
            marquee.period = (boxWidth + textWidth) / textWidth;
            marquee.step = kPixelsPerTick / textWidth;
            marquee.visible = boxWidth / textWidth;
            // Starting at `visible` makes the first texture offset 0, so the text stands still at
            // its start until scrolling begins.
            marquee.offset = boxWidth / textWidth;
            marquee.delay = input.marqueeDelay;
            quad.marquee = marquee;
        }
    } else {
        quad.width = textWidth;
    }
    quad.height = height;
    quad.shear = height * std::sin(input.slant * kDegreesToRadians);
    // The anchor counts the slant as part of the width: anchor 0.5 centres quad plus shear on the
    // origin.
    const float left = input.anchor.x * -(quad.shear + quad.width);
    const float bottom = input.anchor.y * -height;
    for (int i = 0; i < 4; ++i) {
        const auto column = static_cast<float>(i % 2);
        const auto row = static_cast<float>(i / 2);
        quad.positions[i] = { column * quad.width + left + row * quad.shear, row * height + bottom };
        quad.uvs[i] = { column * uvWidth + input.uvRect.x, row * input.uvRect.w + input.uvRect.y };
    }
    quad.rightEdge = std::max(left, left + quad.width);
    quad.topEdge = std::max(bottom, bottom + height);
    return quad;
}

void stepMarquee(MarqueeState& marquee, float ticks)
{
    switch (marquee.state) {
    case MarqueeState::waiting:
        marquee.timer += ticks;
        if (marquee.timer >= marquee.delay * kTicksPerSecond) {
            marquee.state = MarqueeState::pausing;
            marquee.timer = 0.0f;
        }
        break;
    case MarqueeState::pausing:
        marquee.timer += ticks;
        if (marquee.timer >= kPauseTicks) {
            marquee.state = MarqueeState::scrolling;
            marquee.timer = 0.0f;
        }
        break;
    case MarqueeState::scrolling:
        marquee.offset += marquee.step * ticks;
        if (marquee.period > 0.0f) {
            // Wraps by whole laps, so a long frame cannot overshoot. With box 200 and text 300 a
            // lap is 500/300 texture widths, about 667 ticks.
            marquee.offset -= std::floor(marquee.offset / marquee.period) * marquee.period;
        }
        break;
    default:
        break;
    }
}

glm::vec2 marqueeUvOffset(const MarqueeState& marquee)
{
    // Runs from -visible, the window just before the text, up to 1, just past its end.
    return { marquee.offset - marquee.visible, 0.0f };
}

} // namespace kren::text
