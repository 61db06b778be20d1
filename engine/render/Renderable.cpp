/*
 * Gates submission on two independent bits, so making an object visible does not undo a hide set
 * by its owner.
 */
#include "engine/render/Renderable.h"

#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"

namespace zek::render {

bool Renderable::isVisible() const
{
    // Flags of 3 mean invisible; clearing the hidden bit leaves 1, which shows the object again.
    return (m_flags & visibleFlag) != 0 && (m_flags & hiddenFlag) == 0;
}

bool Renderable::render(Renderer& renderer, const RenderParam& param)
{
    if (!isVisible() || param.skips()) {
        return false;
    }
    renderer.submit(shared_from_this(), param);
    return true;
}

void Renderable::draw(Renderer&, const RenderParam&) { }

void Renderable::setVisible(bool visible)
{
    m_flags = visible ? (m_flags | visibleFlag) : (m_flags & ~visibleFlag);
}

void Renderable::setHidden(bool hidden)
{
    m_flags = hidden ? (m_flags | hiddenFlag) : (m_flags & ~hiddenFlag);
}

} // namespace zek::render
