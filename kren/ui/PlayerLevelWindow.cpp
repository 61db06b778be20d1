#include "kren/ui/PlayerLevelWindow.h"

namespace kren::ui {

PlayerLevelWindow::~PlayerLevelWindow() = default;

std::shared_ptr<PlayerLevelWindow> PlayerLevelWindow::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<PlayerLevelWindow>(scene, "resource/ui/playerlevel/playerlevel.tmlvlx");
}

} // namespace kren::ui
