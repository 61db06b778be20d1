/*
 * Collects the parts of one mesh geometry through chained setters and lays them out as
 * little-endian bytes on request. The setters only store values, and bytes() alone fixes the order
 * of the output. It leaves the object unchanged, so more parts can be added and the bytes taken
 * again.
 */
#include "content/GeometryWriter.h"

#include "engine/file/ByteOrder.h"

#include <cstring>

namespace content {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    zek::file::storeLittleEndian32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void putF32(std::vector<std::uint8_t>& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putU32(out, bits);
}

} // namespace

GeometryWriter::GeometryWriter(std::uint32_t materialId)
    : m_materialId(materialId)
{
}

GeometryWriter& GeometryWriter::bone(std::uint32_t skeletonIndex)
{
    m_bones.push_back(skeletonIndex);
    return *this;
}

// The box is written as given and not worked out from the vertices; without this call it stays all
// zero.
GeometryWriter& GeometryWriter::bounds(std::array<float, 3> minimum, std::array<float, 3> maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    return *this;
}

GeometryWriter& GeometryWriter::vertex(const Vertex& vertex, bool index)
{
    // The size before the push is the new vertex's own position, so this must come first. Indices
    // have 16 bits, so positions past 65535 do not fit.
    if (index) {
        m_indices.push_back(static_cast<std::uint16_t>(m_vertices.size()));
    }
    m_vertices.push_back(vertex);
    return *this;
}

GeometryWriter& GeometryWriter::index(std::uint16_t value)
{
    m_indices.push_back(value);
    return *this;
}

// The declared counts are kept apart from the lists. With three indices and
// declareIndexCount(100), bytes() writes 100 followed by the three indices.
GeometryWriter& GeometryWriter::declareBoneCount(std::uint32_t count)
{
    m_boneCount = count;
    return *this;
}

GeometryWriter& GeometryWriter::declareVertexCount(std::uint32_t count)
{
    m_vertexCount = count;
    return *this;
}

GeometryWriter& GeometryWriter::declareIndexCount(std::uint32_t count)
{
    m_indexCount = count;
    return *this;
}

std::vector<std::uint8_t> GeometryWriter::bytes() const
{
    std::vector<std::uint8_t> out;
    putU32(out, m_materialId);
    putU32(out, m_boneCount.value_or(static_cast<std::uint32_t>(m_bones.size())));
    for (const std::uint32_t bone : m_bones) {
        putU32(out, bone);
    }
    for (const float v : m_minimum) {
        putF32(out, v);
    }
    for (const float v : m_maximum) {
        putF32(out, v);
    }
    putU32(out, m_vertexCount.value_or(static_cast<std::uint32_t>(m_vertices.size())));
    for (const Vertex& vertex : m_vertices) {
        // The record is the file layout on a little-endian machine; write it field by field anyway.
        for (const float v : vertex.position) {
            putF32(out, v);
        }
        for (const float v : vertex.uv) {
            putF32(out, v);
        }
        // The signed components keep their bit pattern: -1 is written as 0xFF.
        for (const std::int8_t v : vertex.normal) {
            out.push_back(static_cast<std::uint8_t>(v));
        }
        out.insert(out.end(), vertex.color, vertex.color + 4);
        out.insert(out.end(), vertex.boneIndexes, vertex.boneIndexes + 4);
        out.insert(out.end(), vertex.boneWeights, vertex.boneWeights + 4);
    }
    putU32(out, m_indexCount.value_or(static_cast<std::uint32_t>(m_indices.size())));
    for (const std::uint16_t index : m_indices) {
        out.push_back(static_cast<std::uint8_t>(index & 0xFF));
        out.push_back(static_cast<std::uint8_t>(index >> 8));
    }
    return out;
}

// Sets one influence only, with 255 as full weight. Fields not assigned here keep what Vertex
// itself starts with.
GeometryWriter::Vertex GeometryWriter::makeVertex(
    float x, float y, float z, std::array<std::uint8_t, 4> color, std::uint8_t bone)
{
    Vertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    std::memcpy(vertex.color, color.data(), 4);
    vertex.boneIndexes[0] = bone;
    vertex.boneWeights[0] = 255;
    return vertex;
}

} // namespace content
