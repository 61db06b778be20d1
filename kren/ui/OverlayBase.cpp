/*
 * Builds the UI manager at construction, creates and loads the level in loadLevel, and gates
 * drawing on the level's hidden bit. Derived classes call openLevel from onLevelLoaded.
 */
#include "kren/ui/OverlayBase.h"

#include "kren/framework/Context.h"

namespace kren::ui {

OverlayBase::OverlayBase(const std::shared_ptr<framework::Context>& context, std::string levelPath)
    : m_context(context)
    , m_levelPath(std::move(levelPath))
    , m_uiManager(std::make_shared<UiManager>(context))
{
}

OverlayBase::~OverlayBase() = default;

void OverlayBase::loadLevel()
{
    // Repeated calls do nothing once a level exists. The constructor couldn't make it, because the
    // derived makeLevel isn't reachable there.
    if (m_level) {
        return;
    }
    addChild(m_uiManager);
    m_level = makeLevel();
    if (m_level) {
        m_level->load(m_levelPath);
    }
}

void OverlayBase::openLevel()
{
    if (m_level) {
        m_level->layout();
        m_level->open();
    }
}

bool OverlayBase::isSuppressed() const
{
    // No level counts as suppressed, so render draws nothing before loadLevel.
    return !m_level || (m_level->flags() & zek::render::Renderable::hiddenFlag) != 0;
}

void OverlayBase::setSuppressed(bool suppressed)
{
    if (m_level) {
        m_level->setHidden(suppressed);
    }
}

bool OverlayBase::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    if (isSuppressed()) {
        return false;
    }
    return framework::Overlay::render(renderer, param);
}

std::string OverlayBase::textOf(uint32_t textId) const
{
    const auto held = context();
    return held ? held->getText(textId) : std::string();
}

} // namespace kren::ui
