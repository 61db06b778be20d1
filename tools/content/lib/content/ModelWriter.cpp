/*
 * Builds a model as one flat archive: each call turns its argument into bytes and appends one
 * entry, so call order is file order. Meshes, physics and nested models are archives stored as
 * entries of that outer archive. Nothing is checked or sorted here, and a model's build() or
 * archive() yields what has been gathered so far.
 */
#include "content/ModelWriter.h"

#include "engine/cluster/Cluster.h"
#include "engine/model/Model.h"

namespace content {

using zek::cluster::Cluster;
using zek::model::Model;

namespace {

// Packs the values as bare words, with no chunk ids and no closing id, because end() is not
// called.
std::vector<std::uint8_t> floats(std::span<const float> values)
{
    ChunkListWriter words;
    for (const float v : values) {
        words.f32(v);
    }
    return words.bytes();
}

} // namespace

ModelWriter& ModelWriter::material(std::uint32_t id, const MaterialWriter& material)
{
    m_archive.entry(Model::materialTag, id, material.bytes());
    return *this;
}

ModelWriter& ModelWriter::texture(const TextureDescription& description, std::string_view name)
{
    // Textures share key 0, so their position tells them apart: the tile model adds "face" then
    // "body", and its materials use texture indices 0 and 1.
    m_archive.entry(Model::textureTag, 0, textureDescriptionBytes(description, name));
    return *this;
}

ModelWriter& ModelWriter::bounds(std::array<float, 3> minimum, std::array<float, 3> maximum)
{
    // Minimum corner first, then maximum: six floats, 24 bytes.
    const std::array<float, 6> corners { minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2] };
    m_archive.entry(Model::boundsTag, 0, floats(corners));
    return *this;
}

ModelWriter& ModelWriter::boundsMinimumOnly(std::array<float, 3> minimum)
{
    // Three floats make 12 bytes, half of a full bounds entry.
    m_archive.entry(Model::boundsTag, 0, floats(minimum));
    return *this;
}

ModelWriter& ModelWriter::bindPose(const ClipWriter& clip)
{
    // A clip that cannot be built still adds an entry, with no data, and the caller gets no error.
    m_archive.entry(Model::bindPoseTag, 0, clip.build().value_or(std::vector<std::uint8_t> {}));
    return *this;
}

ModelWriter& ModelWriter::meshes(const std::vector<MeshEntry>& meshes)
{
    // The meshes are collected in their own archive first, which then becomes a single entry of
    // the model.
    ArchiveWriter archive;
    for (const MeshEntry& entry : meshes) {
        archive.archive(entry.tag, entry.key, entry.mesh.archive());
    }
    m_archive.archive(Model::meshArchiveTag, 0, archive);
    return *this;
}

ModelWriter& ModelWriter::chunkList(const ChunkListWriter& list)
{
    m_archive.chunkList(0, list);
    return *this;
}

ModelWriter& ModelWriter::physics(const ArchiveWriter& archive)
{
    m_archive.archive(Model::physicsTag, 0, archive);
    return *this;
}

ModelWriter& ModelWriter::clipDefinition(std::uint32_t animationId, std::uint32_t start, std::uint32_t end, std::uint32_t next)
{
    // The animation id is the entry's key, so the data holds just start, end and next.
    m_archive.entry(Cluster::clipDefinitionTag, animationId, ChunkListWriter().u32(start).u32(end).u32(next).bytes());
    return *this;
}

ModelWriter& ModelWriter::clipData(const ClipWriter& clip)
{
    m_archive.entry(Cluster::clipDataTag, 0, clip.build().value_or(std::vector<std::uint8_t> {}));
    return *this;
}

ModelWriter& ModelWriter::touchable(bool touchable)
{
    return chunkList(ChunkListWriter().chunk(Cluster::touchableChunk).u32(touchable ? 1 : 0).end());
}

ModelWriter& ModelWriter::nested(const ModelWriter& entries)
{
    m_archive.archive(Cluster::nestedArchiveTag, 0, entries.m_archive);
    return *this;
}

ModelWriter& ModelWriter::entry(std::uint32_t tag, std::uint32_t key, std::span<const std::uint8_t> data)
{
    m_archive.entry(tag, key, data);
    return *this;
}

} // namespace content
