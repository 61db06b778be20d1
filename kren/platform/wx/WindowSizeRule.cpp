/*
 * Scales the design size to fit a given client area.
 */
#include "kren/platform/wx/WindowSizeRule.h"

#include <algorithm>

namespace kren::platform::wx {

std::optional<ClientSize> designShapeClientSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // For 1280 x 1440 the ratios are 2.0 and 1.0, which gives 2560 x 1440.
    const float scale = static_cast<float>(std::max(height / 720.0, width / 1280.0));
    return ClientSize { static_cast<int32_t>(1280.0f * scale), static_cast<int32_t>(720.0f * scale) };
}

} // namespace kren::platform::wx
