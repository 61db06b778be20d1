#pragma once
// Maps pixel coordinates of its viewport straight onto the screen: with position 0
// and scale 1, world (x, y) lands on viewport pixel (x, y) from the lower left.
// The engine context's camera for all 2D and UI drawing.

#include "engine/camera/Camera.h"

#include <glm/vec3.hpp>

namespace zek::camera {

class OrthoCamera : public Camera {
public:
    OrthoCamera();

    void update() override;
    std::shared_ptr<Camera> clone() const override;

    const glm::vec3& position() const { return m_position; }
    void setPosition(const glm::vec3& position) { m_position = position; }
    const glm::vec3& scale() const { return m_scale; }
    void setScale(const glm::vec3& scale) { m_scale = scale; }

private:
    glm::vec3 m_position { 0.0f };
    glm::vec3 m_scale { 1.0f };
};

} // namespace zek::camera
