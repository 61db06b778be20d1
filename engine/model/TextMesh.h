#pragma once
// A user mesh that shows a line of text: it names the style its objects
// render with (0, the default style, until a chunk sets it).

#include "engine/model/UserMesh.h"

namespace zek::model {

class TextMesh : public UserMesh {
public:
    static constexpr std::uint32_t meshTag = 0x6e414925;
    static constexpr std::uint32_t styleChunk = 0x60ad91d6;

    using UserMesh::UserMesh;
    ~TextMesh() override;

    // A TextMeshObject for the owner and this mesh.
    std::shared_ptr<MeshObject> createObject(const std::shared_ptr<ModelObject>& owner) override;
    // The style id (4 bytes, true only when all were read); other ids go to the user mesh.
    bool loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer) override;

    std::uint32_t styleId() const { return m_styleId; }
    void setStyleId(std::uint32_t styleId) { m_styleId = styleId; }

private:
    std::uint32_t m_styleId = 0;
};

} // namespace zek::model
