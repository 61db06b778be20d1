#pragma once
// The current frame of a movie in a cluster rectangle: the movie library's texture
// wrapped as an engine image, drawn with the texture coordinates of the frame's
// picture rectangle. Once the player has closed the clip the object is finished and
// draws nothing more.
//
// Threads: `clip` is set on the frame thread; drawing runs on the window thread; the
// canvas mutex keeps them apart.

#include "engine/model/UserMeshObject.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>

namespace kren::movie {
class MovieObject;
}
namespace kren::render {
class ExternalImage;
}

namespace kren::cluster {

class MovieMeshObject : public zek::model::UserMeshObject {
public:
    static constexpr std::uint32_t hasFrameFlag = 1u << 0;
    static constexpr std::uint32_t finishedFlag = 1u << 1;

    using UserMeshObject::UserMeshObject;
    ~MovieMeshObject() override;

    void draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // The user mesh's material with blending off: the library's four-byte frames leave their fourth
    // byte 0, so blended by alpha a frame would draw nothing. A movie frame is opaque.
    std::shared_ptr<zek::render::Material> createMaterial(zek::render::Renderer& renderer) override;
    // A texture over the movie's image; none while finished or without an image.
    std::shared_ptr<zek::render::Texture> createTexture(zek::render::Renderer& renderer) override;

    std::uint32_t movieFlags() const { return m_flags; }
    const std::shared_ptr<render::ExternalImage>& image() const { return m_image; }
    const glm::vec2& uvOffset() const { return m_uvOffset; }

    // Set by the screen that plays the movie.
    std::shared_ptr<movie::MovieObject> clip;

private:
    std::shared_ptr<render::ExternalImage> m_image;
    glm::vec2 m_uvOffset { 0.0f };
    std::uint32_t m_flags = 0;
};

} // namespace kren::cluster
