#pragma once
// A model texture resolved by name through the resource manager: it waits for
// its image resource and takes the image on the first prepare after the
// resource has loaded.

#include "engine/render/Texture.h"

#include <memory>
#include <string>

namespace zek::render {
class ImageResource;
}
namespace zek::resource {
class ResourceManager;
}

namespace zek::model {

class ModelTexture : public render::Texture {
public:
    // Copies the description's settings and name; takes the image resource
    // cached under the path, or requests a new one.
    ModelTexture(const render::Texture& description, resource::ResourceManager& manager, const std::string& path);
    ~ModelTexture() override;

    // The image resource has finished loading.
    bool isReady() const override;
    void prepare(render::Renderer& renderer) override;

    const std::shared_ptr<render::ImageResource>& imageResource() const { return m_imageResource; }

private:
    std::shared_ptr<render::ImageResource> m_imageResource;
};

} // namespace zek::model
