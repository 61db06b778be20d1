/*
 * Lets a texture exist before its image has loaded: the constructor finds or requests the image
 * resource, and prepare tries to take the image from it.
 */
#include "engine/model/ModelTexture.h"

#include "engine/render/ImageResource.h"
#include "engine/resource/ResourceManager.h"

namespace zek::model {

ModelTexture::ModelTexture(const render::Texture& description, resource::ResourceManager& manager, const std::string& path)
    : render::Texture(description)
{
    // A resource of another kind cached under the path cannot give an image.
    m_imageResource = std::dynamic_pointer_cast<render::ImageResource>(manager.find(path));
    if (!m_imageResource) {
        m_imageResource = manager.loadImage(path);
    }
}

ModelTexture::~ModelTexture() = default;

bool ModelTexture::isReady() const
{
    return m_imageResource && m_imageResource->isLoaded();
}

void ModelTexture::prepare(render::Renderer&)
{
    // Once an image is set, later calls neither ask the resource again nor replace the image.
    if (!image() && isReady()) {
        setImage(m_imageResource->image());
    }
}

} // namespace zek::model
