/*
 * Geometry and other entries go straight into the archive in call order, while the visible flag
 * and bone id gather in a separate open chunk list. archive() puts that list last, and leaves it
 * out when neither was set.
 */
#include "content/MeshWriter.h"

#include "engine/model/Geometry.h"
#include "engine/model/Mesh.h"

namespace content {

MeshWriter& MeshWriter::geometry(const GeometryWriter& geometry)
{
    m_archive.entry(zek::model::Geometry::entryTag, 0, geometry.bytes());
    return *this;
}

MeshWriter& MeshWriter::visible(bool visible)
{
    m_chunks.chunk(zek::model::Mesh::visibleChunk).u32(visible ? 1 : 0);
    m_hasChunks = true;
    return *this;
}

MeshWriter& MeshWriter::boneId(std::uint32_t id)
{
    m_chunks.chunk(zek::model::Mesh::boneChunk).u32(id);
    m_hasChunks = true;
    return *this;
}

MeshWriter& MeshWriter::entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data)
{
    m_archive.entry(tag, key, data);
    return *this;
}

ArchiveWriter MeshWriter::archive() const
{
    ArchiveWriter out = m_archive;
    if (m_hasChunks) {
        // Closing a copy leaves the member list open, so settings can still be added after this
        // call.
        ChunkListWriter closed = m_chunks;
        out.chunkList(0, closed.end());
    }
    return out;
}

} // namespace content
