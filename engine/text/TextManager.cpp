/*
 * Draws text by choosing a style and then using a renderer made for that one call. renderText goes
 * through findStyle and render, and render through createRenderer; all three are virtual, so a
 * derived manager can replace any step alone.
 */
#include "engine/text/TextManager.h"

#include "engine/render/Bitmap.h"
#include "engine/text/DefaultTextRenderer.h"
#include "engine/text/TextRenderer.h"
#include "engine/text/TextStyle.h"

namespace zek::text {

TextManager::~TextManager() = default;

std::shared_ptr<TextStyle> TextManager::findStyle(int32_t)
{
    return {};
}

std::string TextManager::getText(uint32_t)
{
    return {};
}

std::shared_ptr<render::Bitmap> TextManager::render(const TextStyle& style, std::string_view text)
{
    const std::shared_ptr<TextRenderer> renderer = createRenderer();
    if (!renderer) {
        return {};
    }
    return renderer->render(style, text);
}

std::shared_ptr<TextRenderer> TextManager::createRenderer()
{
    return createDefaultTextRenderer(this);
}

std::shared_ptr<render::Bitmap> TextManager::renderText(int32_t styleId, std::string_view text)
{
    if (styleId != 0) {
        if (const std::shared_ptr<TextStyle> style = findStyle(styleId)) {
            return render(*style, text);
        }
    }
    // An unknown id falls through to here as well, so a missing style still draws.
    return render(TextStyle {}, text);
}

} // namespace zek::text
