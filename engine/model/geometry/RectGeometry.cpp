/*
 * Computes the four corners of a rectangle, collects them as vertices and uploads them at once as
 * a triangle strip.
 */
#include "engine/model/geometry/RectGeometry.h"

namespace zek::model::geometry {

namespace {

// Triangle strip in the primitive table.
constexpr std::uint32_t kTriangleStrip = 4;

} // namespace

bool RectGeometry::createQuad(render::Renderer& renderer, const glm::vec4& position, const glm::vec4& texture)
{
    m_position = position;
    m_texture = texture;
    for (int i = 0; i < 4; ++i) {
        // Corners run row by row, the order in which a strip's triangles 0-1-2 and 1-2-3 cover the
        // rectangle. For {-50, -25, 100, 50}, i = 3 gives column 1, row 1 and the corner (50, 25).
        const float column = static_cast<float>(i % 2);
        const float row = static_cast<float>(i / 2);
        Vertex vertex;
        vertex.position[0] = position.x + position.z * column;
        vertex.position[1] = position.y + position.w * row;
        vertex.uv[0] = texture.x + texture.z * column;
        vertex.uv[1] = texture.y + texture.w * row;
        vertex.addBoneWeight(0, 1.0f);
        add(vertex);
    }
    return flush(renderer, kTriangleStrip);
}

} // namespace zek::model::geometry
