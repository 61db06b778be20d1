#pragma once
// A mesh whose picture is known only at run time: instead of fixed geometry
// it carries a rectangle size, an anchor, a local transform and an embedded
// material, and its objects (UserMeshObject and the game's kinds) build a
// textured rectangle for it when drawn. Base of the text and nine-grid meshes
// and of the game's own user meshes.

#include "engine/math/ScaleLocator.h"
#include "engine/model/Mesh.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>

namespace zek::render {
class Material;
}

namespace zek::model {

class UserMesh : public Mesh {
public:
    static constexpr std::uint32_t locatorChunk = 0x3AEB9F2A;
    static constexpr std::uint32_t materialChunk = 0x49BA50ED;
    static constexpr std::uint32_t anchorChunk = 0x6B4314A1;
    static constexpr std::uint32_t sizeChunk = 0x6F9F54AE;

    using Mesh::Mesh;
    ~UserMesh() override;

    // The local transform, the embedded material (a chunk list ending with id
    // 0, read from the same reader), the anchor and the size (two f32 each,
    // true only when all 8 bytes were read); other ids go to the mesh.
    bool loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer) override;

    math::ScaleLocator& locator() { return m_locator; }
    const math::ScaleLocator& locator() const { return m_locator; }
    // Model units; 0 along an axis takes the texture's size in pixels.
    const glm::vec2& size() const { return m_size; }
    void setSize(const glm::vec2& size) { m_size = size; }
    // The point of the rectangle, in fractions of its size, at the origin.
    const glm::vec2& anchor() const { return m_anchor; }
    void setAnchor(const glm::vec2& anchor) { m_anchor = anchor; }
    const std::shared_ptr<render::Material>& material() const { return m_material; }
    void setMaterial(std::shared_ptr<render::Material> material) { m_material = std::move(material); }

protected:
    // Two little-endian f32; false (and `out` unchanged) when fewer arrive.
    static bool readPair(file::Stream& stream, glm::vec2& out);

private:
    math::ScaleLocator m_locator;
    glm::vec2 m_size { 0.0f };
    glm::vec2 m_anchor { 0.0f };
    std::shared_ptr<render::Material> m_material;
};

} // namespace zek::model
