#pragma once
// A profile picture in a cluster: a decoded picture set by the screen becomes the
// mesh's texture at the next draw (the picture is used once).
//
// Threads: `setImage` and `clearImage` on the frame thread, the build on the window
// thread; the canvas mutex keeps them apart.

#include "engine/model/UserMeshObject.h"

#include <memory>

namespace kren::render {
class Image;
}

namespace kren::cluster {

class ProfileMeshObject : public zek::model::UserMeshObject {
public:
    using UserMeshObject::UserMeshObject;
    ~ProfileMeshObject() override;

    // Stores the picture and rebuilds at the next draw.
    void setImage(std::shared_ptr<const render::Image> picture);
    // Drops it and rebuilds (with no texture: nothing drawn) at the next draw.
    void clearImage();

    // The stored picture taken out and uploaded; none without a picture or when it cannot be converted.
    std::shared_ptr<zek::render::Texture> createTexture(zek::render::Renderer& renderer) override;

    const std::shared_ptr<const render::Image>& picture() const { return m_picture; }

private:
    std::shared_ptr<const render::Image> m_picture;
};

} // namespace kren::cluster
