#pragma once
// The game draws every frame into a 1280 x 960 offscreen target whose middle 1280 x 720 is the design
// frame of the screens, and shows that target letterboxed in the window. These functions decide the
// rectangle the target is drawn into and the design height that a window's shape leaves visible.

#include "engine/camera/Viewport.h"

#include <cstdint>
#include <glm/vec4.hpp>
#include <optional>

namespace kren::framework {

inline constexpr int32_t targetWidth = 1280;
inline constexpr int32_t targetHeight = 960;
inline constexpr int32_t designWidth = 1280;
inline constexpr int32_t designFrameHeight = 720;
// Windows up to this width-to-height ratio show the whole target (4:3 mode); wider ones fit the design frame
// (16:9).
inline constexpr float wideRatioThreshold = 1.6444445f;

// The rectangle (left, top, width, negative height) in viewport pixels into which the target's
// colour texture is drawn, flipped upright; empty for a viewport without area.
std::optional<glm::vec4> letterboxRectangle(const zek::camera::Viewport& viewport);

// Whether the rectangle (as letterboxRectangle gives it) covers every pixel of the viewport, so that
// no band beside the picture needs clearing.
bool coversViewport(const glm::vec4& rectangle, const zek::camera::Viewport& viewport);

// Whether the rectangle draws the target texel for pixel: unscaled and on whole pixels.
bool drawsTexelForPixel(const glm::vec4& rectangle);

// 960 at 4:3 and narrower, 720 at 16:9 and wider, linear between; 0 for an area without height.
float designHeightForSize(int32_t width, int32_t height);

} // namespace kren::framework
