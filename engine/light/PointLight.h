#pragma once
// A light at a world position, moved into view space each time a camera is
// applied, sending colour, intensity, view-space position, shininess and specular.

#include "engine/light/Light.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>

namespace zek::light {

class PointLight : public Light {
public:
    void update(render::Renderer& renderer, const camera::Camera& camera) override;
    void apply(render::Renderer& renderer, render::ShaderProgram& program, render::Renderable& renderable,
        const render::RenderParam& param) override;
    // The light's fields, then the world position (3 f32). False when the data
    // ends first; every field is then unchanged.
    bool load(binary::BinaryReader& reader) override;

    const glm::vec3& position() const { return m_position; }
    void setPosition(const glm::vec3& position) { m_position = position; }
    const glm::vec3& viewPosition() const { return m_viewPosition; }
    float shininess() const { return m_shininess; }
    void setShininess(float value) { m_shininess = value; }
    float specular() const { return m_specular; }
    void setSpecular(float value) { m_specular = value; }

private:
    glm::vec3 m_position { 0.0f };
    glm::vec3 m_viewPosition { 0.0f };
    float m_shininess = 1.0f;
    float m_specular = 0.0f;
    // Serial of the program the locations were looked up in (0: none yet).
    std::uint64_t m_programSerial = 0;
    std::array<int32_t, 5> m_locations { -1, -1, -1, -1, -1 };
};

} // namespace zek::light
