/*
 * Paints the textures of the game tiles. paintTileAtlas() walks through the suits and numbers and
 * has paintCell() draw each face into its own cell of a grid, first in normal colours, then in
 * red. Suits 1 and 2 get their mark positions from markPlaces(); suits 0 and 3 mostly stamp
 * characters drawn by the TextPainter. paintTileBody() makes a separate two-colour picture for the
 * rest of the tile.
 */
#include "content/TileArt.h"

#include <array>
#include <string>
#include <utility>

namespace content {

namespace {

constexpr Colour kInk { 20, 20, 30 };
constexpr Colour kRed { 200, 30, 30 };
constexpr Colour kGreen { 20, 130, 60 };
constexpr Colour kBlue { 30, 70, 160 };

// Where n marks sit in a cell, in thirds of its inner box (x, y from 0 to 1).
std::vector<std::pair<double, double>> markPlaces(int n)
{
    // The order of the places counts, because paintCell() picks colours by index. Nine marks are
    // the default case.
    switch (n) {
    case 1:
        return { { 0.5, 0.5 } };
    case 2:
        return { { 0.5, 0.2 }, { 0.5, 0.8 } };
    case 3:
        return { { 0.2, 0.2 }, { 0.5, 0.5 }, { 0.8, 0.8 } };
    case 4:
        return { { 0.25, 0.25 }, { 0.75, 0.25 }, { 0.25, 0.75 }, { 0.75, 0.75 } };
    case 5:
        return { { 0.25, 0.2 }, { 0.75, 0.2 }, { 0.5, 0.5 }, { 0.25, 0.8 }, { 0.75, 0.8 } };
    case 6:
        return { { 0.25, 0.17 }, { 0.75, 0.17 }, { 0.25, 0.5 }, { 0.75, 0.5 }, { 0.25, 0.83 },
            { 0.75, 0.83 } };
    case 7:
        return { { 0.17, 0.12 }, { 0.5, 0.25 }, { 0.83, 0.38 }, { 0.25, 0.64 }, { 0.75, 0.64 },
            { 0.25, 0.88 }, { 0.75, 0.88 } };
    case 8:
        return { { 0.25, 0.12 }, { 0.75, 0.12 }, { 0.25, 0.37 }, { 0.75, 0.37 }, { 0.25, 0.63 },
            { 0.75, 0.63 }, { 0.25, 0.88 }, { 0.75, 0.88 } };
    default:
        return { { 0.17, 0.17 }, { 0.5, 0.17 }, { 0.83, 0.17 }, { 0.17, 0.5 }, { 0.5, 0.5 }, { 0.83, 0.5 },
            { 0.17, 0.83 }, { 0.5, 0.83 }, { 0.83, 0.83 } };
    }
}

void paintCell(
    Canvas& canvas, const TextPainter& font, const TileColours& colours, int suit, int number, bool red)
{
    // Numbers start at 1, and red cells lie four rows below their normal ones: suit 2, number 5 in
    // red is column 4, row 6, both counted from 0.
    const double x0 = (number - 1) * kTileCellWidth;
    const double y0 = (suit + (red ? 4 : 0)) * kTileCellHeight;
    const double x1 = x0 + kTileCellWidth;
    const double y1 = y0 + kTileCellHeight;
    canvas.fillRect(x0, y0, x1, y1, colours.face);
    // A thin rim so neighbouring cells never bleed into a face when sampled.
    canvas.fillRect(x0, y0, x1, y0 + 1, colours.side);
    canvas.fillRect(x0, y1 - 1, x1, y1, colours.side);
    // The inner box keeps 5 units free at the sides and 6 at top and bottom; the marks below are
    // placed relative to it.
    const double ix0 = x0 + 5, iy0 = y0 + 6, ix1 = x1 - 5, iy1 = y1 - 6;
    const double w = ix1 - ix0, h = iy1 - iy0;
    static const std::array<const char*, 9> numerals
        = { "一", "二", "三", "四", "五", "六", "七", "八", "九" };
    static const std::array<const char*, 7> honours = { "東", "南", "西", "北", "白", "発", "中" };
    switch (suit) {
    case 0:
        // The numeral takes the upper 45 percent and the second character the lower half, leaving
        // a small gap. Red changes only the numeral, as the lower character is red anyway.
        canvas.stamp(font.draw(numerals[number - 1], 64), ix0, iy0, ix1, iy0 + h * 0.45, red ? kRed : kInk);
        canvas.stamp(font.draw("萬", 64), ix0, iy0 + h * 0.5, ix1, iy1, kRed);
        break;
    case 1: {
        const auto places = markPlaces(number);
        // The radius shrinks as marks multiply: 0.42 of the inner width for one, 0.2 up to four,
        // 0.15 beyond.
        const double radius = number == 1 ? w * 0.42 : (number <= 4 ? w * 0.2 : w * 0.15);
        for (std::size_t i = 0; i < places.size(); ++i) {
            // Marks alternate blue and green by index in a normal cell, while a red cell uses one
            // colour throughout.
            const Colour colour = red ? kRed : (i % 2 == 0 ? kBlue : (number == 1 ? kRed : kGreen));
            const double cx = ix0 + places[i].first * w, cy = iy0 + places[i].second * h;
            canvas.ring(cx, cy, radius, radius * 0.35, colour);
            canvas.fillDisc(cx, cy, radius * 0.3, colour);
        }
        break;
    }
    case 2: {
        const auto places = markPlaces(number);
        const double stickHalfWidth = number == 1 ? w * 0.12 : w * 0.07;
        // Heights follow the row spacing of markPlaces(). Six sticks are 0.26 high on rows 0.33
        // apart; eight are 0.2 high on rows about 0.25 apart, so stacked sticks do not touch.
        const double stickHalfHeight = number == 1 ? h * 0.4 : (number <= 6 ? h * 0.13 : h * 0.1);
        for (std::size_t i = 0; i < places.size(); ++i) {
            // Every third stick is red. Nine sticks are listed row by row, so indices 2, 5 and 8
            // make the right column red.
            const Colour colour = red ? kRed : (i % 3 == 2 ? kRed : kGreen);
            const double cx = ix0 + places[i].first * w, cy = iy0 + places[i].second * h;
            canvas.fillRect(
                cx - stickHalfWidth, cy - stickHalfHeight, cx + stickHalfWidth, cy + stickHalfHeight, colour);
            // The knot in the middle of each stick.
            canvas.fillRect(
                cx - stickHalfWidth * 1.4, cy - 0.8, cx + stickHalfWidth * 1.4, cy + 0.8, colours.face);
        }
        break;
    }
    default:
        // Number 5 is drawn as an empty frame, 3 units thick, by filling a rectangle and covering
        // its inside with the face colour. Its entry in honours is not drawn but keeps 6 and 7 at
        // their indices.
        if (number == 5) {
            const Colour colour = red ? kRed : kBlue;
            canvas.fillRect(ix0 + 2, iy0 + 4, ix1 - 2, iy1 - 4, colour);
            canvas.fillRect(ix0 + 5, iy0 + 7, ix1 - 5, iy1 - 7, colours.face);
        } else {
            const Colour colour = red ? kRed : (number == 6 ? kGreen : (number == 7 ? kRed : kInk));
            canvas.stamp(font.draw(honours[number - 1], 64), ix0, iy0, ix1, iy1, colour);
        }
        break;
    }
}

} // namespace

Canvas paintTileAtlas(const TextPainter& font, const TileColours& colours)
{
    // Filling with the side colour first covers what no cell paints, such as columns 8 and 9 of
    // the suit 3 rows.
    Canvas canvas(kTileAtlasSize, kTileAtlasSize, colours.side);
    for (const bool red : { false, true })
        for (int suit = 0; suit < 4; ++suit)
            for (int number = 1; number <= (suit == 3 ? 7 : 9); ++number)
                paintCell(canvas, font, colours, suit, number, red);
    return canvas;
}

Canvas paintTileBody(const TileColours& colours)
{
    Canvas canvas(kTileBodyWidth, kTileBodyHeight, colours.side);
    // The left half keeps the side colour and the right half gets the back colour; a model's
    // texture coordinates have to match this split.
    canvas.fillRect(kTileBodyWidth / 2.0, 0, kTileBodyWidth, kTileBodyHeight, colours.back);
    return canvas;
}

} // namespace content
