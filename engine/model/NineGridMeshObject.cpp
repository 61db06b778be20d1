/*
 * Draws a nine-grid panel by measuring the scale in the combined model and bone matrix, deriving a
 * stretch for each axis from it, and handing the base draw a param with an altered palette.
 */
#include "engine/model/NineGridMeshObject.h"

#include "engine/model/NineGridMesh.h"
#include "engine/render/RenderParam.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace zek::model {

NineGridMeshObject::~NineGridMeshObject() = default;

float NineGridMeshObject::stretchFactor(float scale, float border)
{
    const float inner = 1.0f - 2.0f * border;
    // Written as negated comparisons so that NaN also ends up here.
    if (!(inner > 0.0f) || !(scale > 0.0f)) {
        return 1.0f;
    }
    // With scale 2 and border 0.25 this is 1.5 / (0.5 * 2) = 1.5: the inner half becomes 0.5 * 1.5
    // * 2 = 1.5 wide, leaving 0.25 for each border.
    const float factor = (scale - 2.0f * border) / (inner * scale);
    return std::isfinite(factor) && factor > 1.0f ? factor : 1.0f;
}

void NineGridMeshObject::draw(render::Renderer& renderer, const render::RenderParam& param)
{
    const auto nineGrid = std::dynamic_pointer_cast<NineGridMesh>(mesh());
    const glm::mat4* palette = param.bonePalette();
    if (!nineGrid || palette == nullptr || nineGrid->boneIndex() < 0) {
        return;
    }
    const auto bone = static_cast<size_t>(nineGrid->boneIndex());
    if (bone + 3 >= param.bonePaletteSize()) {
        return; // the palette does not hold the stretch bones
    }
    const glm::mat4 model = param.modelMatrix() * palette[bone];
    const float kx = stretchFactor(glm::length(model[0]), nineGrid->border().x);
    const float ky = stretchFactor(glm::length(model[1]), nineGrid->border().y);

    m_palette.assign(palette, palette + param.bonePaletteSize());
    // Bit 0 of i selects x and bit 1 selects y, so 1, 2 and 3 stretch x, y and both.
    for (size_t i = 1; i <= 3; ++i) {
        const glm::vec3 stretch((i & 1) != 0 ? kx : 1.0f, (i & 2) != 0 ? ky : 1.0f, 1.0f);
        m_palette[bone + i] = palette[bone] * glm::scale(glm::mat4(1.0f), stretch);
    }
    render::RenderParam own(param);
    own.setBonePalette(m_palette.data(), m_palette.size());
    MeshObject::draw(renderer, own);
}

} // namespace zek::model
