/*
 * Opens its level once it has loaded and, unlike the loading mark and the notice banner, leaves it
 * unsuppressed.
 */
#include "kren/ui/Front.h"

#include "kren/resource/ResourcePaths.h"

namespace kren::ui {

Front::Front(const std::shared_ptr<framework::Context>& context)
    : OverlayBase(context, std::string(resource::ui::frontLevel))
{
}

void Front::onLevelLoaded()
{
    openLevel();
}

std::shared_ptr<zek::level::Level> Front::makeLevel()
{
    return std::make_shared<UiLevel>(getUiManager());
}

} // namespace kren::ui
