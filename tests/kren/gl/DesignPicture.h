// A picture of the program's canvas read in the 1280 x 720 design frame the program draws its
// screens in: shares of lit or coloured pixels in design rectangles, the middle of a colour, and
// the checks every screen of a program test makes (drawn, not the screen before).

#pragma once

#include "ProgramRun.h"

#include "kren/framework/OffscreenLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace krentest::program {

struct Colour {
    int r;
    int g;
    int b;
};

// One picture of the canvas and where the 1280 x 720 design frame lies in it.
struct DesignPicture : Pixels {
    // The window pixels per design unit: the letterbox the program draws with.
    double scale() const
    {
        const auto box = kren::framework::letterboxRectangle({ 0, 0, width, height });
        return box ? static_cast<double>(box->z) / kren::framework::targetWidth : 0.0;
    }
    // A design point (from the frame's centre, y up) in the picture's pixels.
    int pixelX(double x) const { return static_cast<int>(width / 2.0 + x * scale()); }
    int pixelY(double y) const { return static_cast<int>(height / 2.0 - y * scale()); }

    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }

    // The share of the design rectangle's pixels within `tolerance` of `colour` (lit pixels when none).
    double share(double x0, double y0, double x1, double y1, std::optional<Colour> colour = {},
        int tolerance = 24) const
    {
        std::size_t matched = 0;
        std::size_t all = 0;
        const int left = std::clamp(pixelX(x0), 0, width);
        const int right = std::clamp(pixelX(x1), 0, width);
        const int top = std::clamp(pixelY(y1), 0, height);
        const int bottom = std::clamp(pixelY(y0), 0, height);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const std::uint8_t* p = at(x, y);
                if (colour) {
                    matched += std::abs(p[0] - colour->r) + std::abs(p[1] - colour->g)
                                + std::abs(p[2] - colour->b)
                            < tolerance
                        ? 1
                        : 0;
                } else {
                    matched += p[0] + p[1] + p[2] > 300 ? 1 : 0;
                }
                ++all;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(matched) / static_cast<double>(all);
    }
    // The middle of the pixels of `colour` inside the design rectangle, in window pixels.
    std::optional<std::pair<int, int>> centreOf(
        Colour colour, double x0, double y0, double x1, double y1) const
    {
        long sumX = 0;
        long sumY = 0;
        long count = 0;
        for (int y = std::max(0, pixelY(y1)); y < std::min(height, pixelY(y0)); ++y) {
            for (int x = std::max(0, pixelX(x0)); x < std::min(width, pixelX(x1)); ++x) {
                const std::uint8_t* p = at(x, y);
                if (std::abs(p[0] - colour.r) + std::abs(p[1] - colour.g) + std::abs(p[2] - colour.b) < 24) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        }
        if (count < 100) {
            return std::nullopt;
        }
        return std::make_pair(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
    }
    // More than a few distinct values: neither blank nor one flat colour.
    bool drawn() const
    {
        std::vector<std::uint32_t> seen;
        for (std::size_t i = 0; i + 2 < rgb.size() && seen.size() < 16; i += 3 * 97) {
            const std::uint32_t value = (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
            if (std::find(seen.begin(), seen.end(), value) == seen.end()) {
                seen.push_back(value);
            }
        }
        return seen.size() >= 3;
    }
    // The share of pixels that differ clearly from `other`'s.
    double differenceFrom(const DesignPicture& other) const
    {
        if (other.width != width || other.height != height) {
            return 1.0;
        }
        std::size_t differ = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            differ += std::abs(rgb[i] - other.rgb[i]) + std::abs(rgb[i + 1] - other.rgb[i + 1])
                        + std::abs(rgb[i + 2] - other.rgb[i + 2])
                    > 30
                ? 1
                : 0;
        }
        return static_cast<double>(differ) / static_cast<double>(rgb.size() / 3);
    }
    // The share of the design rectangle's pixels that differ clearly from `other`'s.
    double differenceIn(const DesignPicture& other, double x0, double y0, double x1, double y1) const
    {
        if (other.width != width || other.height != height) {
            return 1.0;
        }
        std::size_t differ = 0;
        std::size_t all = 0;
        for (int y = std::clamp(pixelY(y1), 0, height); y < std::clamp(pixelY(y0), 0, height); ++y) {
            for (int x = std::clamp(pixelX(x0), 0, width); x < std::clamp(pixelX(x1), 0, width); ++x) {
                const std::uint8_t* p = at(x, y);
                const std::uint8_t* q = other.at(x, y);
                differ += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30 ? 1 : 0;
                ++all;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(differ) / static_cast<double>(all);
    }
};

// The screens on the way to the home screen, read in the design frame.
struct HomePicture : DesignPicture {
    // The logo: its text lit across the middle band, the top and bottom bands dark.
    bool showsTheLogo() const
    {
        return share(-384, -108, 384, 108) > 0.03 && share(-640, 216, 640, 360) < 0.001
            && share(-640, -360, 640, -216) < 0.001;
    }
    // The title revealed: its backdrop above (left of the web page button) with its middle band, the
    // start prompt's text lit below the band, the bottom row's blue account buttons.
    bool showsTheTitle() const
    {
        return share(-640, 300, 300, 360, Colour { 0x14, 0x1c, 0x2c }) > 0.9
            && share(-640, -36, 640, 36, Colour { 0x1e, 0x2a, 0x44 }) > 0.9
            && share(-260, -106, 260, -74) > 0.01
            && share(-420, -280, -180, -240, Colour { 0x3a, 0x7a, 0xd0 }) > 0.5
            && share(-120, -280, 120, -240, Colour { 0x3a, 0x7a, 0xd0 }) > 0.5;
    }
    // The dialog: the title dimmed by its background outside, its pale frame's edges, its dark inside
    // (the frame's own colour over the dimmed title).
    bool showsTheDialog() const
    {
        return share(-640, 300, 300, 360, Colour { 0x0a, 0x0e, 0x16 }, 16) > 0.9
            && share(-272, -20, -268, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5
            && share(268, -20, 272, 20, Colour { 0xf0, 0xec, 0xe0 }) > 0.5
            && share(-100, 90, 240, 110, Colour { 0x36, 0x39, 0x45 }) > 0.8 && noButton().has_value();
    }
    // The no button's grey, in the dialog's lower right quarter.
    std::optional<std::pair<int, int>> noButton() const
    {
        return centreOf(Colour { 0x70, 0x78, 0x88 }, 0, -133, 272, 0);
    }
    // The home screen: its backdrop right of the area grid, the profile panel above, the area panel,
    // the guide, the start button (no tournament runs, so no banner).
    bool showsTheHome() const
    {
        return share(300, -110, 620, -90, Colour { 0x18, 0x24, 0x3a }) > 0.9
            && share(-600, 250, -360, 260, Colour { 0x2c, 0x4a, 0x78 }) > 0.8
            && share(340, -20, 620, 30, Colour { 0x1e, 0x30, 0x50 }) > 0.8
            && share(-280, 230, 120, 240, Colour { 0xf0, 0xe6, 0xc8 }) > 0.8
            && share(370, -280, 590, -274, Colour { 0xd0, 0x4a, 0x3a }) > 0.8;
    }
    // The selected area's panel right of the area grid, with its name in glyphs, and the first area's
    // button where the grid starts.
    bool showsTheAreaPanel() const
    {
        return share(340, -20, 620, 30, Colour { 0x1e, 0x30, 0x50 }) > 0.5 && share(340, 82, 620, 102) > 0.01
            && share(-600, -10, -480, 30, Colour { 0x32, 0x50, 0x7a }) > 0.5;
    }
};

} // namespace krentest::program
