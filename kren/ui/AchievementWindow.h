#pragma once
// The list of achievements of a player, optionally with one target row.
// Until the window itself is built: it is made on its scene with its level, and opens and closes as
// every feature window does (FeatureWindow.h).

#include "kren/ui/FeatureWindow.h"

#include <cstdint>
#include <memory>

namespace kren::ui {

class AchievementWindow : public FeatureWindow {
public:
    using FeatureWindow::FeatureWindow;
    ~AchievementWindow() override;

    static std::shared_ptr<AchievementWindow> create(const std::shared_ptr<sight::Sight>& scene);

    // Target -1: none.
    void open(uint32_t userId, int32_t target);
    uint32_t userId() const { return m_userId; }
    int32_t target() const { return m_target; }

private:
    uint32_t m_userId = 0;
    int32_t m_target = -1;
};

} // namespace kren::ui
