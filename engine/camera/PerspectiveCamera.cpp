/*
 * Turns field of view, viewport and near plane into a frustum, and eye, target and up into a view.
 * The half extents are measured on the near plane and recomputed by each update.
 */
#include "engine/camera/PerspectiveCamera.h"

#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace zek::camera {

PerspectiveCamera::PerspectiveCamera()
{
    setNearPlane(1.0f);
    setFarPlane(10000.0f);
}

std::shared_ptr<Camera> PerspectiveCamera::clone() const
{
    return std::make_shared<PerspectiveCamera>(*this);
}

void PerspectiveCamera::update()
{
    // Converts degrees to radians and halves the angle, as the frustum is symmetric about its
    // axis.
    const float t = std::tan(m_fieldOfView * 0.017453292f * 0.5f);
    const float e = t * nearPlane();
    const float width = static_cast<float>(viewport().width);
    const float height = static_cast<float>(viewport().height);
    // The field of view covers the shorter side. At 90 degrees, near 1 and 800 x 400, the half
    // height is 1 and the half width 2.
    if (height < width) {
        m_halfHeight = e;
        m_halfWidth = width * e / height;
    } else {
        m_halfWidth = e;
        m_halfHeight = height * e / width;
    }
    setProjection(glm::frustum(-m_halfWidth, m_halfWidth, -m_halfHeight, m_halfHeight, nearPlane(), farPlane()));
    setView(glm::lookAt(m_eye, m_target, m_up));
}

} // namespace zek::camera
