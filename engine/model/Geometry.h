#pragma once
// One indexed draw: a vertex buffer of 36-byte vertices, a buffer of 16-bit
// indices, a primitive, the material it is drawn with and the skeleton bones
// its vertices refer to. Loaded from a mesh archive entry (every count and
// index checked against the entry first) or built with `create`.
//
// Consecutive draws of one geometry with one program skip the buffer binds.
// The saving is kept safe: creating or refilling any geometry binds buffers
// outside a draw, so it makes the current program forget its last geometry
// (a program put into use again forgets it anyway).
//
// Render thread only; GL buffers live until the geometry is destroyed.

#include "engine/render/GlApi.h"
#include "engine/render/Renderable.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace zek::binary {
class BinaryReader;
}
namespace zek::render {
class Material;
class ShaderProgram;
} // namespace zek::render

namespace zek::model {

class Model;

class Geometry : public render::Renderable {
public:
    static constexpr std::uint32_t entryTag = 0x20562bd3;
    static constexpr std::uint32_t minimumFlag = 1u << 0;
    static constexpr std::uint32_t maximumFlag = 1u << 1;
    static constexpr std::uint32_t vertexBytes = 36;
    // The skinning shader holds 64 bones; a longer bone list is refused.
    static constexpr std::uint32_t maxBones = 64;
    // 16-bit indices reach no further.
    static constexpr std::uint32_t maxVertices = 65536;
    static constexpr std::uint32_t primitiveCount = 7;

    Geometry();
    ~Geometry() override;
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    void draw(render::Renderer& renderer, const render::RenderParam& param) override;

    // Reads a geometry entry. A material id the model does not hold leaves the
    // geometry empty and answers true; counts that do not fit the entry, an
    // index at or beyond the vertex count, a bone list longer than maxBones or
    // naming a bone the model's skeleton lacks leave it empty and answer false.
    bool load(render::Renderer& renderer, Model& model, binary::BinaryReader& stream);
    // Uploads the vertices (36 bytes each) and the 16-bit indices (native
    // order, any alignment); false (and no change)
    // for a primitive number outside the table, more than maxVertices vertices
    // or an index at or beyond the vertex count. Must be owned by a shared pointer.
    bool create(render::Renderer& renderer, std::uint32_t primitive, std::uint32_t vertexCount,
        const void* vertices, std::uint32_t indexCount, const void* indices);
    void bindAttributes(render::Renderer& renderer);

    const std::shared_ptr<render::Material>& material() const { return m_material; }
    void setMaterial(std::shared_ptr<render::Material> material) { m_material = std::move(material); }
    // For geometry built at run time: one more bone its vertices may name.
    void addBone(std::uint32_t bone) { m_boneList.push_back(bone); }
    GLuint vertexBuffer() const { return m_vertexBuffer; }
    GLuint indexBuffer() const { return m_indexBuffer; }
    GLenum primitive() const { return m_primitive; }
    std::uint32_t indexCount() const { return m_indexCount; }
    const std::vector<std::uint32_t>& boneList() const { return m_boneList; }
    const glm::vec3& boundsMinimum() const { return m_minimum; }
    const glm::vec3& boundsMaximum() const { return m_maximum; }
    std::uint32_t boundsFlags() const { return m_boundsFlags; }
    std::uint32_t vertexBufferSize() const { return m_vertexBufferSize; }
    std::uint32_t indexBufferSize() const { return m_indexBufferSize; }

    // The GL primitive of a primitive number; GL_TRIANGLES outside the table.
    static GLenum primitiveOf(std::uint32_t number);

private:
    void sendPalette(render::ShaderProgram& program, const render::RenderParam& param);

    const render::GlApi* m_gl = nullptr; // set by the first upload
    std::shared_ptr<render::Material> m_material;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    GLenum m_primitive = GL_TRIANGLES;
    std::uint32_t m_indexCount = 0;
    std::vector<std::uint32_t> m_boneList;
    glm::vec3 m_minimum { 0.0f };
    glm::vec3 m_maximum { 0.0f };
    std::uint32_t m_boundsFlags = 0;
    std::uint32_t m_vertexBufferSize = 0;
    std::uint32_t m_indexBufferSize = 0;
};

} // namespace zek::model
