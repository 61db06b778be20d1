#pragma once
// The engine's default text renderer: draws one line with a system font of the
// window toolkit into a memory bitmap. The bitmap has no alpha channel, so
// every pixel of the result is opaque: white text on black.
//
// Threads: the window thread only (the toolkit's device contexts live there).
// Without a running toolkit application the result is empty.

#include "engine/text/TextRenderer.h"

namespace zek::platform::wx {

class TextRenderer : public text::TextRenderer {
public:
    using text::TextRenderer::TextRenderer;

    // Empty for text without extent (such as the empty string), a size outside
    // 1 to 8192, a negative margin or a bitmap larger than the engine decodes.
    std::shared_ptr<render::Bitmap> render(const text::TextStyle& style, std::string_view text) override;
};

} // namespace zek::platform::wx
