/*
 * Keeps a projection, a view and their product in step, and maps points between world and window
 * space. Each setter rebuilds the product, so their order does not matter. project and unproject
 * reverse each other while matrices and viewport stay the same.
 */
#include "engine/camera/Camera.h"

#include <atomic>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

namespace zek::camera {

std::shared_ptr<Camera> Camera::clone() const
{
    return std::make_shared<Camera>(*this);
}

void Camera::setProjection(const glm::mat4& projection)
{
    // One counter serves all cameras, and it is raised before use, so the first stamp is 1 and
    // differs from the 0 of a camera whose projection was never set.
    static std::atomic<std::uint64_t> stamps { 0 };
    m_projection = projection;
    m_projectionStamp = ++stamps;
    m_viewProjection = m_projection * m_view;
}

void Camera::setView(const glm::mat4& view)
{
    m_view = view;
    m_viewProjection = m_projection * m_view;
}

glm::vec3 Camera::project(const glm::vec3& world) const
{
    const glm::vec4 clip = m_projection * (m_view * glm::vec4(world, 1.0f));
    // Dividing by w gives -1..1 inside the view. With a viewport 800 wide at x 0, ndc.x 0.5 lands
    // on 0.75 * 800 = 600.
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return { (ndc.x * 0.5f + 0.5f) * static_cast<float>(m_viewport.width) + static_cast<float>(m_viewport.x),
        (ndc.y * 0.5f + 0.5f) * static_cast<float>(m_viewport.height) + static_cast<float>(m_viewport.y),
        ndc.z * 0.5f + 0.5f };
}

glm::vec3 Camera::unproject(const glm::vec3& window) const
{
    const glm::vec4 ndc {
        (window.x - static_cast<float>(m_viewport.x)) / static_cast<float>(m_viewport.width) * 2.0f - 1.0f,
        (window.y - static_cast<float>(m_viewport.y)) / static_cast<float>(m_viewport.height) * 2.0f - 1.0f,
        window.z * 2.0f - 1.0f, 1.0f
    };
    const glm::vec4 q = glm::inverse(m_projection * m_view) * ndc;
    return glm::vec3(q) / q.w;
}

} // namespace zek::camera
