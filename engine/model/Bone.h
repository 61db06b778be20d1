// One bone of a skeleton: its transform (rotation, scale, translation), a colour multiplier and a
// texture-coordinate offset for the meshes bound to it, and the local matrix made from them.
// Plain data: skeletons copy bone records whole.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace zek::model {

class Bone {
public:
    std::uint32_t id = 0;          // 32-bit name id
    std::int32_t parentIndex = 0;  // index of the parent; a root names itself
    std::int32_t kind = 0;         // 0..4; stored, not interpreted
    glm::vec4 rotation{0.0f, 0.0f, 0.0f, 1.0f}; // quaternion (x, y, z, w)
    glm::vec3 scale{1.0f, 1.0f, 1.0f};
    glm::vec3 translation{0.0f, 0.0f, 0.0f};
    glm::vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};  // RGBA multiplier
    glm::vec2 textureOffset{0.0f, 0.0f};
    glm::mat4 localMatrix{1.0f};               // translation x rotation x scale

    // Stores the three and recomputes the local matrix.
    void setTransform(const glm::vec3& newScale, const glm::vec4& newRotation, const glm::vec3& newTranslation);
    // Moves this pose toward the target's by t (nothing for t <= 0, a copy for t >= 1).
    void blend(const Bone& target, float t);
    void updateMatrix();
};

// Spherical interpolation of unit quaternions (x, y, z, w) along the shorter arc; nearly equal
// ones interpolate linearly (not normalised).
glm::vec4 slerp(const glm::vec4& from, glm::vec4 to, float t);

} // namespace zek::model
