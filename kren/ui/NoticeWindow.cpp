/*
 * Keeps the banner's level suppressed except while a notice plays: show sets the text and starts
 * the appear clip, and onUpdate suppresses the level again once the gone clip is current.
 */
#include "kren/ui/NoticeWindow.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/resource/SceneIds.h"

namespace kren::ui {

namespace clip = resource::scene::clip;

NoticeWindow::NoticeWindow(const std::shared_ptr<framework::Context>& context)
    : OverlayBase(context, std::string(resource::ui::noticeLevel))
{
}

std::shared_ptr<zek::level::Level> NoticeWindow::makeLevel()
{
    return std::make_shared<UiLevel>(getUiManager());
}

void NoticeWindow::onLevelLoaded()
{
    openLevel();
    setSuppressed(true);
    m_notice = level() ? level()->findObject(resource::scene::notice::banner) : nullptr;
}

void NoticeWindow::show(const std::string& text)
{
    // Before the level has loaded, or without a banner in it, the text is dropped, not queued.
    if (!m_notice) {
        return;
    }
    m_notice->setText(text, 0);
    setSuppressed(false);
    m_notice->playAnimation(clip::appear);
}

void NoticeWindow::onUpdate(std::shared_ptr<zek::framework::Context>)
{
    if (!isSuppressed() && m_notice && m_notice->currentAnimationId() == clip::gone) {
        setSuppressed(true);
    }
}

} // namespace kren::ui
