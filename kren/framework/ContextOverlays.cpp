// The context's overlay helpers: the four overlays by slot, and the steps the scenes take on the
// achievement pop-up, the loading mark and the notice window.
//
// Threads: the frame thread.

#include "kren/framework/Context.h"

#include "kren/framework/Overlay.h"

namespace kren::framework {

const std::shared_ptr<Overlay>& Context::overlay(OverlaySlot slot) const
{
    return m_overlays[static_cast<size_t>(slot)];
}

void Context::holdAchievementPop()
{
    if (const auto& pop = overlay(OverlaySlot::achievementPop)) {
        pop->hold();
    }
}

void Context::releaseAchievementPop()
{
    if (const auto& pop = overlay(OverlaySlot::achievementPop)) {
        pop->release();
    }
}

void Context::holdLoadingMark()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->hold();
    }
}

void Context::settleLoadingMark()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->settle();
    }
}

void Context::showLoadingMarkAtOnce()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->show(true);
    }
}

void Context::hideLoadingMarkAtOnce()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->hide(true);
    }
}

void Context::showNotice(uint32_t textId)
{
    if (const auto& notice = overlay(OverlaySlot::noticeWindow)) {
        notice->showText(getText(textId));
    }
}

} // namespace kren::framework
