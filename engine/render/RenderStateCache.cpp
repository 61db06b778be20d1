/*
 * Each apply method compares the request with the remembered value, returns on a match, and
 * otherwise records it before deciding whether GL gets a call. The comparison holds only while
 * GL's state is changed through this class, so reset writes both sides without comparing.
 */
#include "engine/render/RenderStateCache.h"

namespace zek::render {

void RenderStateCache::reset()
{
    m_gl->disable(GL_BLEND);
    m_gl->disable(GL_CULL_FACE);
    m_gl->depthFunc(GL_NEVER);
    m_gl->depthMask(GL_FALSE);
    m_gl->lineWidth(1.0f);
    m_blend = BlendMode::Off;
    m_cull = CullMode::Off;
    m_depthFunction = DepthFunction::Never;
    m_depthWrite = false;
    m_lineWidth = 1.0f;
}

void RenderStateCache::applyBlend(BlendMode mode)
{
    if (mode == m_blend) {
        return;
    }
    // Recorded even when the switch makes no call: in the sequence Alpha, Unset, Alpha the second
    // Alpha is sent again.
    m_blend = mode;
    switch (mode) {
    case BlendMode::Off:
        m_gl->disable(GL_BLEND);
        break;
    case BlendMode::Alpha:
        m_gl->enable(GL_BLEND);
        m_gl->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Invert:
        m_gl->enable(GL_BLEND);
        m_gl->blendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
        break;
    case BlendMode::Add:
        m_gl->enable(GL_BLEND);
        m_gl->blendFunc(GL_ONE, GL_ONE);
        break;
    case BlendMode::AlphaAdd:
        m_gl->enable(GL_BLEND);
        m_gl->blendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    default:
        break;
    }
}

void RenderStateCache::applyCull(CullMode mode)
{
    if (mode == m_cull) {
        return;
    }
    m_cull = mode;
    switch (mode) {
    case CullMode::Off:
        m_gl->disable(GL_CULL_FACE);
        break;
    case CullMode::Back:
        m_gl->enable(GL_CULL_FACE);
        m_gl->cullFace(GL_BACK);
        break;
    case CullMode::Front:
        m_gl->enable(GL_CULL_FACE);
        m_gl->cullFace(GL_FRONT);
        break;
    default:
        break;
    }
}

void RenderStateCache::applyDepthFunction(DepthFunction function)
{
    if (function == m_depthFunction) {
        return;
    }
    m_depthFunction = function;
    static constexpr GLenum functions[]
        = { GL_NEVER, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_ALWAYS, GL_EQUAL, GL_NOTEQUAL };
    const auto index = static_cast<int32_t>(function);
    // The table starts at Never = 1, so LessEqual = 3 reads functions[2], GL_LEQUAL. Numbers
    // outside 1 to 8 must not index it.
    if (index >= 1 && index <= 8) {
        m_gl->depthFunc(functions[index - 1]);
    }
}

void RenderStateCache::applyDepthWrite(bool write)
{
    if (write == m_depthWrite) {
        return;
    }
    m_depthWrite = write;
    m_gl->depthMask(write ? GL_TRUE : GL_FALSE);
}

void RenderStateCache::applyLineWidth(float width)
{
    if (width == m_lineWidth) {
        return;
    }
    m_lineWidth = width;
    // GL rejects a width of 0 or less with an error. Since 0 is still remembered, widths 2, 0, 2
    // send 2 twice.
    if (width > 0.0f) {
        m_gl->lineWidth(width);
    }
}

} // namespace zek::render
