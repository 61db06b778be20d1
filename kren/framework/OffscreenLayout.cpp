/*
 * Works out, in floating point, where the fixed-size target lands in a window of any shape.
 * letterboxRectangle produces the rectangle, and the two predicates test it for leftover bands and
 * for exact scale.
 */
#include "kren/framework/OffscreenLayout.h"

#include <algorithm>
#include <cmath>

namespace kren::framework {

std::optional<glm::vec4> letterboxRectangle(const zek::camera::Viewport& viewport)
{
    if (viewport.width <= 0 || viewport.height <= 0) {
        return std::nullopt;
    }
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    const float u = w / static_cast<float>(targetWidth);
    float width = 0.0f;
    float height = 0.0f;
    if (w / h <= wideRatioThreshold) {
        // The whole target stays visible.
        const float t = h / static_cast<float>(targetHeight);
        // The smaller of the two scales wins, so nothing is cut off: 1000 x 1000 gives u = 0.78
        // and t = 1.04, hence a picture of 1000 x 750.
        if (t > u) {
            width = w;
            height = u * static_cast<float>(targetHeight);
        } else {
            width = t * static_cast<float>(targetWidth);
            height = h;
        }
    } else {
        // The design frame fills the window; the bands above and below it may fall outside.
        const float b = h / static_cast<float>(designFrameHeight);
        // For 1920 x 1080 both scales are 1.5, so the target becomes 1920 x 1440 and reaches 180
        // pixels past the window above and below.
        const float scale = std::min(u, b);
        width = scale * static_cast<float>(targetWidth);
        height = scale * static_cast<float>(targetHeight);
    }
    const float left = static_cast<float>(viewport.x) + (w - width) / 2.0f;
    const float top = static_cast<float>(viewport.y) + (h - height) / 2.0f + height;
    return glm::vec4(left, top, width, -height);
}

bool coversViewport(const glm::vec4& rectangle, const zek::camera::Viewport& viewport)
{
    const float left = rectangle.x;
    const float right = rectangle.x + rectangle.z;
    const float top = rectangle.y;
    // The stored height is negative, so adding it to the top edge gives the bottom, the smaller y.
    const float bottom = rectangle.y + rectangle.w;
    return left <= static_cast<float>(viewport.x) && right >= static_cast<float>(viewport.x + viewport.width)
        && bottom <= static_cast<float>(viewport.y)
        && top >= static_cast<float>(viewport.y + viewport.height);
}

bool drawsTexelForPixel(const glm::vec4& rectangle)
{
    return rectangle.z == static_cast<float>(targetWidth) && rectangle.w == -static_cast<float>(targetHeight)
        && std::floor(rectangle.x) == rectangle.x && std::floor(rectangle.y) == rectangle.y;
}

float designHeightForSize(int32_t width, int32_t height)
{
    if (height <= 0) {
        return 0.0f;
    }
    constexpr float narrow = 1.3333334f;
    constexpr float wide = 1.7777778f;
    constexpr float span = 0.44444442f;
    // The clamp keeps the result within 720 to 960. 1280 x 800 has ratio 1.6, which is 0.6 of the
    // span, and gives 720 + 240 * 0.4 = 816.
    const float ratio = std::clamp(static_cast<float>(width) / static_cast<float>(height), narrow, wide);
    return 720.0f + 240.0f * (1.0f - (ratio - narrow) / span);
}

} // namespace kren::framework
