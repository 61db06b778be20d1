/*
 * Builds the chunk list of one user, text or nine-grid mesh. Each setter starts a chunk in the one
 * shared list, appends its payload and returns the writer, so calls can be chained and the chunks
 * follow the call order. The finished list leaves either as plain bytes or as one entry of a mesh.
 */
#include "content/UserMeshWriter.h"

#include "content/MeshWriter.h"
#include "engine/binary/Archive.h"
#include "engine/model/NineGridMesh.h"
#include "engine/model/TextMesh.h"
#include "engine/model/UserMesh.h"

namespace content {

// The header spells these tags as plain numbers; changing either side alone stops the build here.
static_assert(UserMeshWriter::kTextMesh == zek::model::TextMesh::meshTag);
static_assert(UserMeshWriter::kNineGridMesh == zek::model::NineGridMesh::meshTag);

UserMeshWriter& UserMeshWriter::locator(const std::array<float, 11>& record)
{
    m_list.chunk(zek::model::UserMesh::locatorChunk);
    for (const float value : record) {
        m_list.f32(value);
    }
    return *this;
}

UserMeshWriter& UserMeshWriter::material(const MaterialWriter& material)
{
    m_list.chunk(zek::model::UserMesh::materialChunk).raw(material.bytes());
    return *this;
}

UserMeshWriter& UserMeshWriter::anchor(float x, float y)
{
    m_list.chunk(zek::model::UserMesh::anchorChunk).f32(x).f32(y);
    return *this;
}

UserMeshWriter& UserMeshWriter::size(float width, float height)
{
    m_list.chunk(zek::model::UserMesh::sizeChunk).f32(width).f32(height);
    return *this;
}

UserMeshWriter& UserMeshWriter::styleId(std::uint32_t id)
{
    m_list.chunk(zek::model::TextMesh::styleChunk).u32(id);
    return *this;
}

UserMeshWriter& UserMeshWriter::border(float x, float y)
{
    m_list.chunk(zek::model::NineGridMesh::borderChunk).f32(x).f32(y);
    return *this;
}

UserMeshWriter& UserMeshWriter::raw(std::uint32_t id, std::span<const std::uint8_t> payload)
{
    m_list.chunk(id).raw(payload);
    return *this;
}

std::vector<std::uint8_t> UserMeshWriter::bytes() const
{
    // Closing is done on a copy, so m_list stays open: more chunks can be added afterwards and
    // bytes() called again.
    ChunkListWriter closed = m_list;
    return closed.end().bytes();
}

void UserMeshWriter::addTo(MeshWriter& mesh) const
{
    const std::vector<std::uint8_t> list = bytes();
    mesh.entry(zek::binary::kChunkListTag, 0, list);
}

} // namespace content
