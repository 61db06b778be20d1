#pragma once
// One row of the style table: the engine's style fields (id, size, margins)
// and what the game's renderer and text meshes add to them. The margins keep
// the engine's defaults only until setOutline or setUnderline runs; every
// style loaded from the table goes through both.

#include "engine/text/TextStyle.h"

#include <cstdint>

namespace kren::text {

struct TextStyle : zek::text::TextStyle {
    int32_t font = 0; // key of the text manager's fonts
    int32_t outline = 0; // outline thickness in pixels
    int32_t underline = 0; // underline thickness in pixels
    float yscale = 1.0f; // vertical scale applied when the text is shown
    float slant = 0.0f; // degrees, applied when the text is shown
    int32_t height = 0; // line advance in pixels of a line break

    // Store the value and recompute both margins: marginX = outline + 1 with
    // an outline, else 0; marginY = outline + underline + 1 with either, else 0.
    void setOutline(int32_t pixels);
    void setUnderline(int32_t pixels);

private:
    void updateMargins();
};

} // namespace kren::text
