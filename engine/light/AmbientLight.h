#pragma once
// Sends its colour times its intensity (alpha included) to "u_AmbientColor".

#include "engine/light/Light.h"

#include <cstdint>

namespace zek::light {

class AmbientLight : public Light {
public:
    void apply(render::Renderer& renderer, render::ShaderProgram& program, render::Renderable& renderable,
               const render::RenderParam& param) override;

private:
    // Identity of the program the location was looked up in; never dereferenced.
    const render::ShaderProgram* m_program = nullptr;
    int32_t m_colorLocation = -1;
};

} // namespace zek::light
