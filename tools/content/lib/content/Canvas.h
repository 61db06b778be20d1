#pragma once

// An RGBA picture to paint the pack's textures on: filled rectangles, discs
// and rings with soft edges, and text coverage stamped in a colour. Written
// out with writeBmp (PictureWriter.h), whose pixel layout it shares.

#include "content/TextPainter.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace content {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// "#rrggbb" or "#rrggbbaa"; empty for anything else.
std::optional<Colour> parseColour(std::string_view text);

class Canvas {
public:
    Canvas(int width, int height, Colour fill = {});

    int width() const { return m_width; }
    int height() const { return m_height; }
    // 0xAABBGGRR per pixel, rows top to bottom, as writeBmp takes them.
    const std::vector<std::uint32_t>& pixels() const { return m_pixels; }
    Colour at(int x, int y) const;

    void fillRect(double x0, double y0, double x1, double y1, Colour colour);
    void fillDisc(double cx, double cy, double radius, Colour colour);
    void ring(double cx, double cy, double radius, double thickness, Colour colour);
    // The coverage scaled to fit the box (x0, y0)-(x1, y1), centred, in the colour.
    void stamp(const Coverage& coverage, double x0, double y0, double x1, double y1, Colour colour);

private:
    void blend(int x, int y, Colour colour, double share);

    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
};

} // namespace content
