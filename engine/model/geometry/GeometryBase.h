#pragma once
// A geometry built at run time: vertices are collected one by one (each also
// appended as the next index) and uploaded in one go by `flush`, which empties
// the lists and keeps the buffers. Flushing again replaces the buffers' storage.

#include "engine/model/Geometry.h"
#include "engine/model/Vertex.h"

#include <cstdint>
#include <vector>

namespace zek::model::geometry {

class GeometryBase : public Geometry {
public:
    GeometryBase() = default;

    // Appends the vertex and, as the next index, the vertex count before it.
    void add(const Vertex& vertex);
    // Geometry::create with the collected lists; false (lists kept) when it refuses them.
    bool flush(render::Renderer& renderer, std::uint32_t primitive);

    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::vector<std::uint16_t>& indices() const { return m_indices; }

private:
    std::vector<Vertex> m_vertices;
    std::vector<std::uint16_t> m_indices;
};

} // namespace zek::model::geometry
