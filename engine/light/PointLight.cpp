/*
 * Works in two stages: update turns the world position into view space and stores it, and apply
 * sends that stored value with the other uniforms. A position set after update therefore reaches
 * the shader only after the next update.
 */
#include "engine/light/PointLight.h"

#include "engine/binary/BinaryReader.h"
#include "engine/camera/Camera.h"
#include "engine/file/ByteOrder.h"
#include "engine/render/ShaderProgram.h"

#include <glm/vec4.hpp>

namespace zek::light {

void PointLight::update(render::Renderer&, const camera::Camera& camera)
{
    // With w = 1 the translation of the view matrix counts; w = 0 would only rotate the position.
    m_viewPosition = glm::vec3(camera.view() * glm::vec4(m_position, 1.0f));
}

void PointLight::apply(
    render::Renderer&, render::ShaderProgram& program, render::Renderable&, const render::RenderParam&)
{
    if (program.serial() != m_programSerial) {
        m_programSerial = program.serial();
        static constexpr const char* names[] = { "u_PointLightColor", "u_PointLightIntensity",
            "u_PointLightPos", "u_Shininess", "u_Specular" };
        // The order of the names fixes the meaning of each slot, so it must match the indices used
        // in the calls below.
        for (size_t i = 0; i < m_locations.size(); ++i) {
            m_locations[i] = program.getUniformLocation(names[i]);
        }
    }
    program.setUniform4(m_locations[0], color());
    program.setUniformFloat(m_locations[1], intensity());
    program.setUniform3(m_locations[2], m_viewPosition);
    program.setUniformFloat(m_locations[3], m_shininess);
    program.setUniformFloat(m_locations[4], m_specular);
}

bool PointLight::load(binary::BinaryReader& reader)
{
    // A failed load changes nothing: the light's own fields come back too.
    const glm::vec4 oldColor = color();
    const float oldIntensity = intensity();
    if (!Light::load(reader)) {
        return false;
    }
    uint8_t bytes[12];
    if (reader.read(bytes, sizeof bytes) != sizeof bytes) {
        setColor(oldColor);
        setIntensity(oldIntensity);
        return false;
    }
    // Assigned only once all 12 bytes are in: x at byte 0, y at 4, z at 8.
    m_position = { file::loadLittleEndianFloat(bytes), file::loadLittleEndianFloat(bytes + 4),
        file::loadLittleEndianFloat(bytes + 8) };
    return true;
}

} // namespace zek::light
