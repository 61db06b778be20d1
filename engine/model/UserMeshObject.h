#pragma once
// The object of a user mesh: builds a textured rectangle for it at the first
// draw and again at the first draw after each `invalidate`. Subclasses say
// where the texture comes from (`createTexture`; none in this class).
//
// Render thread only. The built mesh, its geometry, material, texture and
// image belong to the object; the renderer retains each built mesh, so GL
// objects are deleted at the start of a frame after the object lets go.

#include "engine/model/MeshObject.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>

namespace zek::render {
class Material;
class Texture;
} // namespace zek::render

namespace zek::model {

class Geometry;
class UserMesh;

class UserMeshObject : public MeshObject {
public:
    static constexpr std::uint32_t invalidatedFlag = 1u << 0;
    // Type tag of the meshes this object builds.
    static constexpr std::uint32_t builtMeshType = 0x79304A92;

    UserMeshObject(const std::shared_ptr<ModelObject>& owner, std::shared_ptr<Mesh> mesh);
    ~UserMeshObject() override;

    // Builds the rectangle when there is none or it is invalidated (an empty
    // result is tried again at the next draw), then renders it under the user
    // mesh's local transform, without the walk's textures.
    void draw(render::Renderer& renderer, const render::RenderParam& param) override;

    // A mesh holding the rectangle in the material of createMaterial; empty
    // when there is no material, or the size is 0 and the material's first
    // texture has no size.
    virtual std::shared_ptr<Mesh> createGeometry(
        render::Renderer& renderer, const render::RenderParam& param);
    // A copy of the user mesh's embedded material with the texture of
    // createTexture on index 0; empty without a texture or an embedded material.
    virtual std::shared_ptr<render::Material> createMaterial(render::Renderer& renderer);
    virtual std::shared_ptr<render::Texture> createTexture(render::Renderer& renderer);
    // The rectangle of that size, anchored as the user mesh says.
    virtual std::shared_ptr<Geometry> createRect(
        render::Renderer& renderer, const glm::vec2& size, const glm::vec4& textureRect);

    // The next draw rebuilds the rectangle.
    void invalidate() { m_flags |= invalidatedFlag; }
    // The built mesh becomes `mesh`; a mesh that is set clears the invalidated
    // flag and is retained by the renderer.
    void setGeometry(render::Renderer& renderer, std::shared_ptr<Mesh> mesh);
    // The object's mesh as a user mesh; empty when it is of another kind.
    std::shared_ptr<UserMesh> getUserMesh() const;

    std::uint32_t flags() const { return m_flags; }
    bool isInvalidated() const { return (m_flags & invalidatedFlag) != 0; }
    const std::shared_ptr<Mesh>& builtMesh() const { return m_builtMesh; }
    // (u, v) of the first corner and the change across the rectangle; by
    // default the first row of a bitmap lies along the upper edge.
    const glm::vec4& textureRect() const { return m_textureRect; }
    void setTextureRect(const glm::vec4& rect) { m_textureRect = rect; }

private:
    std::uint32_t m_flags = 0;
    std::shared_ptr<Mesh> m_builtMesh;
    glm::vec4 m_textureRect { 0.0f, 1.0f, 1.0f, -1.0f };
};

} // namespace zek::model
