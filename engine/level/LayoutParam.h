#pragma once
// What a level node hands its children when laying out: the world matrix so
// far, the extent the nearest group gives, and three factors carried unchanged.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace zek::level {

struct LayoutParam {
    glm::mat4 matrix { 1.0f };
    glm::vec3 extent { 0.0f };
    glm::vec3 factors { 1.0f };
};

} // namespace zek::level
