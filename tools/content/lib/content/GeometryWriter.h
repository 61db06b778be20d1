#pragma once

// Writes one geometry entry of a mesh archive exactly as zek::model::Geometry
// reads it: material id, bone list, bounds, 36-byte vertices and 16-bit
// indices, all little-endian. The counts written may be overridden to make
// damaged entries for tests.

#include "engine/model/Vertex.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace content {

class GeometryWriter {
public:
    using Vertex = zek::model::Vertex;

    explicit GeometryWriter(std::uint32_t materialId);

    GeometryWriter& bone(std::uint32_t skeletonIndex);
    GeometryWriter& bounds(std::array<float, 3> minimum, std::array<float, 3> maximum);
    // Appends the vertex; with `index` true its position is appended as the next index.
    GeometryWriter& vertex(const Vertex& vertex, bool index = true);
    GeometryWriter& index(std::uint16_t value);

    // Counts written in place of the true ones (the data stays as given).
    GeometryWriter& declareBoneCount(std::uint32_t count);
    GeometryWriter& declareVertexCount(std::uint32_t count);
    GeometryWriter& declareIndexCount(std::uint32_t count);

    std::vector<std::uint8_t> bytes() const;

    // A vertex at (x, y, z) with the given colour, bound to bone list entry `bone` at full weight.
    static Vertex makeVertex(float x, float y, float z, std::array<std::uint8_t, 4> color = { 255, 255, 255, 255 },
        std::uint8_t bone = 0);

private:
    std::uint32_t m_materialId;
    std::vector<std::uint32_t> m_bones;
    std::array<float, 3> m_minimum { 0, 0, 0 };
    std::array<float, 3> m_maximum { 0, 0, 0 };
    std::vector<Vertex> m_vertices;
    std::vector<std::uint16_t> m_indices;
    std::optional<std::uint32_t> m_boneCount;
    std::optional<std::uint32_t> m_vertexCount;
    std::optional<std::uint32_t> m_indexCount;
};

} // namespace content
