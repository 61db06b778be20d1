/*
 * Decides which areas can be entered by combining the area table's unlock achievement, column 0 of
 * the game-mode row and the caller's event data. The preset tests read flag bits of a config, and
 * the cache creates such configs per area.
 */
#include "kren/home_v2/AreaAccess.h"

#include "kren/home_v2/AreaTable.h"
#include "kren/server/Config.h"

#include <algorithm>

namespace kren::home_v2 {
namespace {

bool isEventOnly(std::uint32_t area)
{
    return server::getGameModeInfo(area).c0 == 1;
}

} // namespace

bool isAreaOpen(std::uint32_t area, const AchievementCheck& isAchieved, const EventArea& event)
{
    if (area >= kHomeAreaCount)
        return false;
    const std::int32_t unlock = homeAreaTable[area].unlockAchievement;
    // An empty check function counts as not achieved, so a locked area stays closed instead of the
    // call throwing.
    if (unlock != 0 && !(isAchieved && isAchieved(unlock)))
        return false;
    if (isEventOnly(area))
        return event.area == static_cast<std::int32_t>(area) && event.active;
    return true;
}

bool isEventArea(std::uint32_t area, const EventArea& event)
{
    return area < kHomeAreaCount && isEventOnly(area) && event.area == static_cast<std::int32_t>(area);
}

bool isModeSwitchAllowed(const AchievementCheck& isAchieved, const server::Config& preset)
{
    return isAchieved && isAchieved(kMilestoneAchievement)
        && (preset.gameFlags & server::Config::kGameFlagNormalBattle) != 0;
}

bool hasAreaRuleFlag(const server::Config& preset)
{
    return (preset.ruleFlags & server::Config::kRuleFlagQuickGame) != 0;
}

std::shared_ptr<server::Config> AreaConfigCache::get(std::uint32_t area)
{
    // Clamping makes 30 the shared key: 45 and 99 use one entry, created with whichever number
    // came first.
    auto& slot = m_configs[std::min(area, kHomeAreaCount)];
    if (!slot)
        slot = server::Config::create(area);
    return slot;
}

} // namespace kren::home_v2
