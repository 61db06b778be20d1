#pragma once
// A light sets shader uniforms on programs that declare them. The light manager
// tells it of every camera applied (`update`) and every draw (`apply`). The
// built-in programs declare no light uniforms.

#include <glm/vec4.hpp>

namespace zek::camera {
class Camera;
}
namespace zek::render {
class Renderable;
class Renderer;
class RenderParam;
class ShaderProgram;
} // namespace zek::render

namespace zek::light {

class Light {
public:
    Light() = default;
    virtual ~Light() = default;

    virtual void update(render::Renderer& renderer, const camera::Camera& camera);
    virtual void apply(render::Renderer& renderer, render::ShaderProgram& program, render::Renderable& renderable,
                       const render::RenderParam& param);

    const glm::vec4& color() const { return m_color; }
    void setColor(const glm::vec4& color) { m_color = color; }
    float intensity() const { return m_intensity; }
    void setIntensity(float intensity) { m_intensity = intensity; }

private:
    glm::vec4 m_color { 1.0f };
    float m_intensity = 1.0f;
};

} // namespace zek::light
