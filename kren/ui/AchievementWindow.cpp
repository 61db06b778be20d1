#include "kren/ui/AchievementWindow.h"

namespace kren::ui {

AchievementWindow::~AchievementWindow() = default;

std::shared_ptr<AchievementWindow> AchievementWindow::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<AchievementWindow>(scene, "resource/ui/achievement/achievement.tmlvlx");
}

void AchievementWindow::open(uint32_t userId, int32_t target)
{
    m_userId = userId;
    m_target = target;
    showWindow();
}

} // namespace kren::ui
