/*
 * Reads the border of a nine-grid mesh from its chunk and creates the objects that stretch by it;
 * a short read returns false and keeps the previous border.
 */
#include "engine/model/NineGridMesh.h"

#include "engine/model/NineGridMeshObject.h"

namespace zek::model {

NineGridMesh::~NineGridMesh() = default;

std::shared_ptr<MeshObject> NineGridMesh::createObject(const std::shared_ptr<ModelObject>& owner)
{
    return std::make_shared<NineGridMeshObject>(owner, std::static_pointer_cast<Mesh>(shared_from_this()));
}

bool NineGridMesh::loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer)
{
    if (id != borderChunk) {
        return UserMesh::loadChunk(id, stream, renderer);
    }
    return readPair(stream, m_border);
}

} // namespace zek::model
