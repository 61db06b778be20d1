#pragma once
// The camera picture's crop: the matrix that maps a window position inside the
// on-screen box of a portrait to texture coordinates of a 320 x 240 camera frame,
// showing as much of the frame as fits the box's shape, centred on the focus and
// kept inside the frame.

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

namespace kren::cluster {

// The shape of the camera pictures.
inline constexpr glm::vec2 capturePictureSize { 320.0f, 240.0f };

// `minimum`, `maximum`: the box in window pixels (y up); `focus`: fractions of the frame's width
// and height. u = ox + (x - minX) fx / W, v = oy + (maxY - y) fy / H. A box without area gives the
// zero matrix, which the shaders take as "no crop".
glm::mat3 cropMatrix(glm::vec2 minimum, glm::vec2 maximum, glm::vec2 focus);

} // namespace kren::cluster
