/*
 * Wraps the movie library's current texture as an engine image on each draw and rebuilds the mesh
 * only when it must. A new image or a changed picture size invalidates the mesh; a picture that
 * merely moves within the texture is followed by a texture offset. createTexture depends on draw
 * having made the image first.
 */
#include "kren/cluster/MovieMeshObject.h"

#include "engine/render/Material.h"
#include "engine/render/RenderModes.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Texture.h"
#include "kren/movie/MovieObject.h"
#include "kren/render/ExternalImage.h"
#include "vkmedia/IMovieClip.h"

namespace kren::cluster {

MovieMeshObject::~MovieMeshObject() = default;

void MovieMeshObject::draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    if ((m_flags & finishedFlag) != 0 || !clip) {
        return;
    }
    vk::movie::IMovieClip* const source = clip->clip();
    if (source == nullptr) {
        m_flags |= finishedFlag;
        m_image.reset();
        invalidate();
        return;
    }
    const GLuint texture = source->getTexture();
    // 0 names no texture in OpenGL; the next draw asks again.
    if (texture == 0) {
        return;
    }
    m_flags |= hasFrameFlag;
    const glm::ivec2 size { source->getTextureWidth(), source->getTextureHeight() };
    if (size.x <= 0 || size.y <= 0) {
        return; // no picture to take coordinates from yet
    }
    const float left = source->getUvLeft();
    const float top = source->getUvTop();
    const float right = source->getUvRight();
    const float bottom = source->getUvBottom();

    // An image is kept for one size only; a new texture name of the same size is swapped in below
    // without a rebuild.
    if (m_image && m_image->size() != size) {
        m_image.reset();
    }
    bool made = false;
    if (m_image) {
        if (m_image->name() != texture) {
            m_image->setTexture(texture);
        }
    } else {
        m_image = std::make_shared<render::ExternalImage>(texture, size, 1);
        m_image->retainOnce(renderer);
        made = true;
    }
    // Picture size as a fraction of the texture: edges 0 and 640 in a width of 1024 give 0.625.
    const glm::vec2 frameSize { (right - left) / static_cast<float>(size.x),
        (bottom - top) / static_cast<float>(size.y) };
    const glm::vec2 offset { left / static_cast<float>(size.x), top / static_cast<float>(size.y) };
    if (made || frameSize != glm::vec2(textureRect().z, textureRect().w)) {
        setTextureRect({ offset, frameSize });
        invalidate();
    }
    // The rectangle keeps the offset of the last rebuild, so only the movement since then is
    // added: 0.25 stored and 0.5 now give 0.25, and just after a rebuild it is 0.
    m_uvOffset = offset - glm::vec2(textureRect().x, textureRect().y);
    // A copy, so the caller's parameter keeps its own offset.
    zek::render::RenderParam own(param);
    own.setUvOffset(m_uvOffset);
    UserMeshObject::draw(renderer, own);
}

std::shared_ptr<zek::render::Material> MovieMeshObject::createMaterial(zek::render::Renderer& renderer)
{
    auto material = UserMeshObject::createMaterial(renderer);
    if (material) {
        material->setBlendMode(zek::render::BlendMode::Off);
    }
    return material;
}

std::shared_ptr<zek::render::Texture> MovieMeshObject::createTexture(zek::render::Renderer&)
{
    if ((m_flags & finishedFlag) != 0 || !m_image) {
        return {};
    }
    return std::make_shared<zek::render::Texture>(m_image);
}

} // namespace kren::cluster
