#pragma once
// The textured rectangle a user mesh object builds: four vertices on one bone
// (bone 0, weight 1), drawn as a triangle strip.

#include "engine/model/geometry/GeometryBase.h"

#include <glm/vec4.hpp>

namespace zek::model::geometry {

class RectGeometry : public GeometryBase {
public:
    RectGeometry() = default;

    // Vertex i = 0..3 at (x + width * (i mod 2), y + height * (i div 2), 0) with
    // texture coordinates (u + du * (i mod 2), v + dv * (i div 2)); indices
    // 0, 1, 2, 3. `position` is {x, y, width, height}, `texture` {u, v, du, dv}.
    // False when the geometry cannot be created.
    bool createQuad(render::Renderer& renderer, const glm::vec4& position, const glm::vec4& texture);

    // What the last createQuad was given.
    const glm::vec4& positionRect() const { return m_position; }
    const glm::vec4& textureRect() const { return m_texture; }

private:
    glm::vec4 m_position { 0.0f };
    glm::vec4 m_texture { 0.0f };
};

} // namespace zek::model::geometry
