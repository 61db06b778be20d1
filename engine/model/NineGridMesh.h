#pragma once
// A bordered panel whose borders keep their designed width while the panel is
// scaled up: its geometry (from the model file) binds inner vertices to the
// mesh's bone b and to b + 1 (stretched along x), b + 2 (along y) and b + 3
// (both), whose matrices its objects write at draw time.

#include "engine/model/UserMesh.h"

namespace zek::model {

class NineGridMesh : public UserMesh {
public:
    static constexpr std::uint32_t meshTag = 0x39cd6fa4;
    static constexpr std::uint32_t borderChunk = 0x6031FE44;

    using UserMesh::UserMesh;
    ~NineGridMesh() override;

    // A NineGridMeshObject for the owner and this mesh.
    std::shared_ptr<MeshObject> createObject(const std::shared_ptr<ModelObject>& owner) override;
    // The border (two f32, true only when all 8 bytes were read); other ids go
    // to the user mesh.
    bool loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer) override;

    // Each border's width as a fraction of the mesh's size, along x and y.
    const glm::vec2& border() const { return m_border; }
    void setBorder(const glm::vec2& border) { m_border = border; }

private:
    glm::vec2 m_border { 0.0f };
};

} // namespace zek::model
