#include "engine/model/geometry/GeometryBase.h"

namespace zek::model::geometry {

void GeometryBase::add(const Vertex& vertex)
{
    // The index wraps past 65535 like the 16-bit field it is; flush then
    // refuses the lists, as more vertices than indices can reach.
    m_indices.push_back(static_cast<std::uint16_t>(m_vertices.size()));
    m_vertices.push_back(vertex);
}

bool GeometryBase::flush(render::Renderer& renderer, std::uint32_t primitive)
{
    if (!create(renderer, primitive, static_cast<std::uint32_t>(m_vertices.size()), m_vertices.data(),
            static_cast<std::uint32_t>(m_indices.size()), m_indices.data())) {
        return false;
    }
    m_vertices.clear();
    m_indices.clear();
    return true;
}

} // namespace zek::model::geometry
