/*
 * Holds one decoded picture between the screen's call and the texture build, where it is converted
 * and uploaded. Setting and clearing both invalidate the mesh.
 */
#include "kren/cluster/ProfileMeshObject.h"

#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "kren/render/Image.h"
#include "kren/render/ImageUpload.h"

namespace kren::cluster {

ProfileMeshObject::~ProfileMeshObject() = default;

void ProfileMeshObject::setImage(std::shared_ptr<const render::Image> picture)
{
    // A picture not yet built is replaced, so the last one set wins.
    m_picture = std::move(picture);
    invalidate();
}

void ProfileMeshObject::clearImage()
{
    m_picture.reset();
    invalidate();
}

std::shared_ptr<zek::render::Texture> ProfileMeshObject::createTexture(zek::render::Renderer& renderer)
{
    // Emptied before the upload, so a failed conversion is not tried again.
    const std::shared_ptr<const render::Image> picture = std::move(m_picture);
    m_picture.reset();
    if (!picture) {
        return {};
    }
    std::shared_ptr<zek::render::Image> image = render::makeImage(renderer, *picture);
    return image ? std::make_shared<zek::render::Texture>(std::move(image)) : nullptr;
}

} // namespace kren::cluster
