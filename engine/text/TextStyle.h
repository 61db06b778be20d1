#pragma once
// How a text is drawn: its pixel height and the empty margins around it. The
// game's style record begins with these fields. A default-made style is the
// engine's default style.

#include <cstdint>

namespace zek::text {

struct TextStyle {
    int32_t id = 0; // 0 for the default style
    int32_t size = 32; // text height in pixels
    int32_t marginX = 1; // empty pixels left and right of the text
    int32_t marginY = 1; // empty pixels above and below the text
};

} // namespace zek::text
