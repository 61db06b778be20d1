#pragma once
// A viewport rectangle with projection and view matrices. The plain camera is
// filled with matrices by its user; OrthoCamera and PerspectiveCamera compute them
// in `update`. Matrices follow glm: column-major, right-handed view space looking
// down -z, clip depth -1..1.

#include "engine/camera/Viewport.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace zek::camera {

class Camera {
public:
    Camera() = default;
    Camera(const Camera&) = default;
    Camera& operator=(const Camera&) = default;
    virtual ~Camera() = default;

    // Recomputes the matrices from the camera's own parameters; the owner calls it
    // after changing the viewport or the parameters. Nothing to do here.
    virtual void update() { }
    virtual std::shared_ptr<Camera> clone() const;

    void setProjection(const glm::mat4& projection);
    void setView(const glm::mat4& view);

    // World point -> window point (x, y in viewport pixels, z the depth 0..1).
    glm::vec3 project(const glm::vec3& world) const;
    // Window point with depth -> world point.
    glm::vec3 unproject(const glm::vec3& window) const;

    const Viewport& viewport() const { return m_viewport; }
    void setViewport(const Viewport& viewport) { m_viewport = viewport; }
    float nearPlane() const { return m_near; }
    float farPlane() const { return m_far; }
    void setNearPlane(float value) { m_near = value; }
    void setFarPlane(float value) { m_far = value; }

    const glm::mat4& projection() const { return m_projection; }
    // Changes with every projection set on any camera, so a program can tell a
    // new projection from the one it sent, even on a camera at a reused address.
    std::uint64_t projectionStamp() const { return m_projectionStamp; }
    const glm::mat4& view() const { return m_view; }
    // Always projection x view.
    const glm::mat4& viewProjection() const { return m_viewProjection; }

private:
    Viewport m_viewport;
    float m_near = 0.0f;
    float m_far = 0.0f;
    glm::mat4 m_projection { 1.0f };
    std::uint64_t m_projectionStamp = 0;
    glm::mat4 m_view { 1.0f };
    glm::mat4 m_viewProjection { 1.0f };
};

} // namespace zek::camera
