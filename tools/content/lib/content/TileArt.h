#pragma once

// The pictures of the tile model: the face atlas and the body texture.
//
// Atlas: 512 x 512, cells of 49 x 64 pixels (0.095703125 x 0.125 of the
// texture, the steps the game moves the face's texture offset by). Column
// number - 1, row suit (0 characters, 1 dots, 2 bamboo, 3 honours: winds,
// then the white, green and red dragons); rows 4 to 7 repeat the four suits
// as red tiles, the red fives being what the game shows. Characters are the
// numeral glyph over the "萬" glyph, dots are rings, bamboo are sticks, winds
// and dragons are glyphs of the font (the white dragon is its frame).
//
// Body: 64 x 32, the left half the tile's side colour, the right half the back.

#include "content/Canvas.h"
#include "content/TextPainter.h"

namespace content {

struct TileColours {
    Colour face { 246, 242, 230 };
    Colour side { 236, 230, 214 };
    Colour back { 40, 110, 170 };
};

inline constexpr int kTileAtlasSize = 512;
inline constexpr int kTileCellWidth = 49;
inline constexpr int kTileCellHeight = 64;
inline constexpr int kTileBodyWidth = 64;
inline constexpr int kTileBodyHeight = 32;

Canvas paintTileAtlas(const TextPainter& font, const TileColours& colours);
Canvas paintTileBody(const TileColours& colours);

} // namespace content
