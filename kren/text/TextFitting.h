#pragma once
// The maths of a text mesh: how the text quad fits its node's box and how a
// text too long for its box scrolls as a marquee. Pure functions over values;
// the text mesh object applies them.
//
// Fitting: a text wider than its box is cropped to the box (the start of the
// text shows); a narrower one keeps its natural width. The quad's height is
// the box height times the style's vertical scale, and its top edge is shifted
// right by the slant.
//
// Marquee (ticks of 1/60 s): wait the delay, then 5 seconds, then scroll left
// at 0.75 pixels per tick for good, leaving the box and coming back in from
// its right edge.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>

namespace kren::text {

struct MarqueeState {
    static constexpr int waiting = 0; // the delay
    static constexpr int pausing = 1; // the 5 seconds before scrolling
    static constexpr int scrolling = 2;

    int state = waiting;
    float period = 0.0f; // (box + text) / text: one lap in texture widths
    float step = 0.0f; // texture widths per tick
    float visible = 0.0f; // box / text
    float offset = 0.0f;
    float timer = 0.0f; // ticks
    float alpha = 1.0f;
    float delay = 0.0f; // seconds
};

struct TextQuadInput {
    glm::vec2 size { 0.0f }; // the node's box; the texture's size along an axis the node leaves 0
    float textWidth = 0.0f; // pixels of the text texture
    float yscale = 1.0f;
    float slant = 0.0f; // degrees
    glm::vec2 anchor { 0.0f };
    glm::vec4 uvRect { 0.0f, 1.0f, 1.0f, -1.0f }; // u, v, du, dv
    bool marquee = false;
    float marqueeDelay = 0.0f; // seconds
};

struct TextQuad {
    glm::vec2 positions[4]; // strip order: bottom left, bottom right, top left, top right
    glm::vec2 uvs[4];
    float width = 0.0f;
    float height = 0.0f;
    float shear = 0.0f; // how far the top edge lies right of the bottom edge
    float rightEdge = 0.0f;
    float topEdge = 0.0f;
    std::optional<MarqueeState> marquee; // only for a text wider than its box, with the marquee on
};

TextQuad fitTextQuad(const TextQuadInput& input);

// Advances the marquee by `ticks` (60 x the frame's seconds).
void stepMarquee(MarqueeState& marquee, float ticks);

// The texture offset of the quad while the marquee runs.
glm::vec2 marqueeUvOffset(const MarqueeState& marquee);

} // namespace kren::text
