#pragma once
// A look-at camera whose field of view spans the shorter side of its viewport.
// Used by the game's 3D table.

#include "engine/camera/Camera.h"

#include <glm/vec3.hpp>

namespace zek::camera {

class PerspectiveCamera : public Camera {
public:
    PerspectiveCamera();

    void update() override;
    std::shared_ptr<Camera> clone() const override;

    float fieldOfView() const { return m_fieldOfView; }
    void setFieldOfView(float degrees) { m_fieldOfView = degrees; }
    const glm::vec3& eye() const { return m_eye; }
    void setEye(const glm::vec3& eye) { m_eye = eye; }
    const glm::vec3& target() const { return m_target; }
    void setTarget(const glm::vec3& target) { m_target = target; }
    const glm::vec3& up() const { return m_up; }
    void setUp(const glm::vec3& up) { m_up = up; }

    // Half extents of the near plane, computed by `update`.
    float halfWidth() const { return m_halfWidth; }
    float halfHeight() const { return m_halfHeight; }

private:
    float m_fieldOfView = 50.0f;
    glm::vec3 m_eye { 0.0f, 0.0f, 0.0f };
    glm::vec3 m_target { 0.0f, 0.0f, 1.0f };
    glm::vec3 m_up { 0.0f, 1.0f, 0.0f };
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
};

} // namespace zek::camera
