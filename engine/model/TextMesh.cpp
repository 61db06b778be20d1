/*
 * Reads the style id of a text mesh and creates the objects that render their text with it.
 */
#include "engine/model/TextMesh.h"

#include "engine/file/ByteOrder.h"
#include "engine/model/TextMeshObject.h"

namespace zek::model {

TextMesh::~TextMesh() = default;

std::shared_ptr<MeshObject> TextMesh::createObject(const std::shared_ptr<ModelObject>& owner)
{
    return std::make_shared<TextMeshObject>(owner, std::static_pointer_cast<Mesh>(shared_from_this()));
}

bool TextMesh::loadChunk(std::uint32_t id, file::Stream& stream, render::Renderer& renderer)
{
    if (id != styleChunk) {
        return UserMesh::loadChunk(id, stream, renderer);
    }
    std::uint8_t bytes[4];
    // The member is assigned only after a full read, so a short chunk returns false and keeps the
    // earlier id.
    if (stream.read(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    m_styleId = file::loadLittleEndian32(bytes);
    return true;
}

} // namespace zek::model
