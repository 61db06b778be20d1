/*
 * Caches the uniform location for one program at a time: a changed serial triggers a new lookup,
 * and the colour goes out on every call.
 */
#include "engine/light/AmbientLight.h"

#include "engine/render/ShaderProgram.h"

namespace zek::light {

void AmbientLight::apply(
    render::Renderer&, render::ShaderProgram& program, render::Renderable&, const render::RenderParam&)
{
    if (program.serial() != m_programSerial) {
        m_programSerial = program.serial();
        m_colorLocation = program.getUniformLocation("u_AmbientColor");
    }
    program.setUniform4(m_colorLocation, color() * intensity());
}

} // namespace zek::light
