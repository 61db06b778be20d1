/*
 * Turns a string into a texture in three steps: the text manager draws it to a bitmap, the bitmap
 * is uploaded into an image, and the image is wrapped in a texture.
 */
#include "engine/model/TextMeshObject.h"

#include "engine/framework/Context.h"
#include "engine/model/TextMesh.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/text/TextManager.h"

namespace zek::model {

TextMeshObject::~TextMeshObject() = default;

void TextMeshObject::setText(std::string_view text)
{
    // Lets callers set the same text repeatedly without causing it to be rendered again.
    if (text == m_text) {
        return;
    }
    m_text = text;
    invalidate();
}

std::shared_ptr<render::Texture> TextMeshObject::createTexture(render::Renderer& renderer)
{
    const std::shared_ptr<framework::Context> context = renderer.context();
    if (!context) {
        return {};
    }
    const auto textMesh = std::dynamic_pointer_cast<TextMesh>(mesh());
    // An object whose mesh is not a text mesh falls back to style 0.
    const std::uint32_t styleId = textMesh ? textMesh->styleId() : 0;
    const std::shared_ptr<render::Bitmap> bitmap
        = context->getTextManager().renderText(static_cast<std::int32_t>(styleId), m_text);
    if (!bitmap) {
        return {};
    }
    auto image = std::make_shared<render::Image>();
    image->uploadBitmap(renderer, *bitmap);
    return std::make_shared<render::Texture>(std::move(image));
}

} // namespace zek::model
