/*
 * Paints shapes pixel by pixel through one routine, blend, which drops pixels outside the canvas
 * and mixes the colour in by a share of coverage. The shapes differ only in how they work out that
 * share: overlapping area for rectangles, distance from the centre for discs and rings, averaged
 * source coverage for stamps. Painting acts on the stored pixels at once, so the order of calls
 * decides what lies on top.
 */
#include "content/Canvas.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

// Red takes the lowest byte and alpha the highest. The at method unpacks in the same order, so the
// two must change together.
std::uint32_t pack(Colour c)
{
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8
        | static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Reads two hex digits per channel after the '#'. "#ff8000" gives 255, 128, 0 and leaves alpha at
// its preset 255; two more digits replace that alpha. A wrong length or a single bad digit rejects
// the whole text.
std::optional<Colour> parseColour(std::string_view text)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return std::nullopt;
    std::uint8_t parts[4] = { 0, 0, 0, 255 };
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Colour { parts[0], parts[1], parts[2], parts[3] };
}

// Neither size may be negative, since both are cast to an unsigned type before they are
// multiplied.
Canvas::Canvas(int width, int height, Colour fill)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), pack(fill))
{
}

// The coordinates are not checked here: the caller must keep them inside the canvas, as blend does
// before it calls this.
Colour Canvas::at(int x, int y) const
{
    const std::uint32_t p = m_pixels[static_cast<std::size_t>(y) * m_width + x];
    return { static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
        static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24) };
}

void Canvas::blend(int x, int y, Colour colour, double share)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || share <= 0.0)
        return;
    // The colour's own alpha scales the coverage: red 200 with alpha 128, fully covering a pixel
    // whose red is 0, gives 200 * 128 / 255, rounded to 100. The pixel's alpha becomes the larger
    // of the old one and the share, so painting never makes a pixel more transparent.
    share = std::min(1.0, share) * colour.a / 255.0;
    const Colour old = at(x, y);
    const auto mix = [share](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(std::lround(from + (to - from) * share));
    };
    m_pixels[static_cast<std::size_t>(y) * m_width + x] = pack({ mix(old.r, colour.r), mix(old.g, colour.g),
        mix(old.b, colour.b), static_cast<std::uint8_t>(std::max<int>(old.a, std::lround(255.0 * share))) });
}

// Visits the pixels the rectangle touches, with the bounds clamped to the canvas. From x = 1.25 to
// 3.5, pixel 1 gets a width of 0.75, pixel 2 a full 1 and pixel 3 a width of 0.5; the same is done
// for the height and the two are multiplied.
void Canvas::fillRect(double x0, double y0, double x1, double y1, Colour colour)
{
    for (int y = std::max(0, static_cast<int>(std::floor(y0))); y < std::min<double>(m_height, std::ceil(y1));
         ++y)
        for (int x = std::max(0, static_cast<int>(std::floor(x0)));
             x < std::min<double>(m_width, std::ceil(x1)); ++x) {
            // Partly covered edge pixels get their share.
            const double w = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            const double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
            blend(x, y, colour, w * h);
        }
}

void Canvas::fillDisc(double cx, double cy, double radius, Colour colour)
{
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            // Measured from the pixel's centre, which gives an edge one pixel wide. With radius 5
            // the share is 1 at distance 4.5, 0.5 at distance 5 and 0 from 5.5 on.
            const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            blend(x, y, colour, std::clamp(radius - distance + 0.5, 0.0, 1.0));
        }
}

void Canvas::ring(double cx, double cy, double radius, double thickness, Colour colour)
{
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double outside = std::clamp(radius - distance + 0.5, 0.0, 1.0);
            // The same ramp turned round at the inner edge, so the smaller of the two shares
            // leaves only the band. With radius 10 and thickness 2, distance 9 gets the full share
            // and distance 8 gets half.
            const double inside = std::clamp(distance - (radius - thickness) + 0.5, 0.0, 1.0);
            blend(x, y, colour, std::min(outside, inside));
        }
}

void Canvas::stamp(const Coverage& coverage, double x0, double y0, double x1, double y1, Colour colour)
{
    if (coverage.width == 0 || coverage.height == 0)
        return;
    // The smaller ratio keeps the proportions and fits both sides. Coverage of 100 by 20 in a 50
    // by 50 box gets scale 0.5, becomes 50 by 10 and starts 20 below the top of the box.
    const double scale = std::min((x1 - x0) / coverage.width, (y1 - y0) / coverage.height);
    const double left = x0 + ((x1 - x0) - coverage.width * scale) / 2.0;
    const double top = y0 + ((y1 - y0) - coverage.height * scale) / 2.0;
    for (int y = static_cast<int>(top); y < static_cast<int>(top + coverage.height * scale + 1); ++y)
        for (int x = static_cast<int>(left); x < static_cast<int>(left + coverage.width * scale + 1); ++x) {
            // Box filter over the source pixels the target pixel covers.
            const int sx0 = static_cast<int>((x - left) / scale);
            const int sy0 = static_cast<int>((y - top) / scale);
            // At least one source pixel is taken, so enlarging repeats pixels instead of averaging
            // none. At scale 0.5, the target pixel 3 from the left edge averages source columns 6
            // and 7; at scale 2 it takes column 1 alone.
            const int sx1 = std::max(sx0 + 1, static_cast<int>((x + 1 - left) / scale));
            const int sy1 = std::max(sy0 + 1, static_cast<int>((y + 1 - top) / scale));
            int sum = 0;
            int count = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    sum += coverage.at(sx, sy);
                    ++count;
                }
            blend(x, y, colour, count ? sum / (255.0 * count) : 0.0);
        }
}

} // namespace content
