#pragma once
// A rectangle of the drawing surface in pixels, origin at the lower left, as
// glViewport takes it.

#include <cstdint>

namespace zek::camera {

struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const Viewport&, const Viewport&) = default;
};

} // namespace zek::camera
