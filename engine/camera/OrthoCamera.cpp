/*
 * Builds a projection that spans the viewport's size in pixels, and a view from position and
 * scale. Changes to any of these take effect at the next update.
 */
#include "engine/camera/OrthoCamera.h"

#include <glm/ext/matrix_transform.hpp>

namespace zek::camera {

OrthoCamera::OrthoCamera()
{
    setNearPlane(-5000.0f);
    setFarPlane(5000.0f);
}

std::shared_ptr<Camera> OrthoCamera::clone() const
{
    return std::make_shared<OrthoCamera>(*this);
}

void OrthoCamera::update()
{
    const float width = static_cast<float>(viewport().width);
    const float height = static_cast<float>(viewport().height);
    const float depth = farPlane() - nearPlane();
    glm::mat4 projection { 1.0f };
    // At width 800, x 0 goes to -1, 400 to 0 and 800 to 1.
    projection[0][0] = 2.0f / width;
    projection[1][1] = 2.0f / height;
    projection[2][2] = -2.0f / depth;
    projection[3] = glm::vec4(-1.0f, -1.0f, -(farPlane() + nearPlane()) / depth, 1.0f);
    setProjection(projection);

    // Points are scaled first and shifted after, so position counts in scaled units: with scale 2
    // and position 10, x 20 lands on 30.
    const glm::mat4 view = glm::scale(glm::translate(glm::mat4(1.0f), -m_position), m_scale);
    setView(view);
}

} // namespace zek::camera
