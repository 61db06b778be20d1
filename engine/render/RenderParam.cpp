/*
 * Folds one param into another on top of the material merge; the order of the matrix products
 * decides which transform acts first.
 */
#include "engine/render/RenderParam.h"

namespace zek::render {

RenderParam::RenderParam()
    : Material(0)
{
}

RenderParam::RenderParam(const Material& material)
    : Material(material)
{
}

void RenderParam::combine(const RenderParam& other)
{
    merge(other);
    // A vertex passes through this model first, then through other's.
    m_modelMatrix = other.m_modelMatrix * m_modelMatrix;
    m_uvOffset += other.m_uvOffset;
    if (other.m_bonePalette != nullptr) {
        m_bonePalette = other.m_bonePalette;
        m_bonePaletteSize = other.m_bonePaletteSize;
    }
    if (other.m_shaderHook) {
        m_shaderHook = other.m_shaderHook;
    }
}

void RenderParam::multiplyModel(const glm::mat4& matrix)
{
    m_modelMatrix = m_modelMatrix * matrix;
}

} // namespace zek::render
