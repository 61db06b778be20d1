#include "kren/render/ExternalImage.h"

#include "engine/render/Renderer.h"

namespace kren::render {

ExternalImage::ExternalImage(GLuint texture, glm::ivec2 size, int32_t format)
{
    adoptExternalTexture(texture, size, format);
}

ExternalImage::~ExternalImage()
{
    // The engine image must never delete a texture it did not make.
    adoptExternalTexture(0, size(), format());
}

void ExternalImage::setTexture(GLuint texture)
{
    adoptExternalTexture(texture, size(), format());
}

void ExternalImage::retainOnce(zek::render::Renderer& renderer)
{
    if (m_retained)
        return;
    renderer.retain(shared_from_this()); // throws bad_weak_ptr when not held by a shared pointer
    m_retained = true;
}

} // namespace kren::render
