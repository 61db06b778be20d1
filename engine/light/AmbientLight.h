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
    // Serial of the program the location was looked up in (0: none yet).
    std::uint64_t m_programSerial = 0;
    int32_t m_colorLocation = -1;
};

} // namespace zek::light
