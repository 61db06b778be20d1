#pragma once

// Which areas the home screen lets the player into, and which of them offer
// the alternative game mode: pure functions of the area, the player's
// achievements, the running event area and the area's rule preset, plus the
// cache of those presets that the home screen keeps.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace kren::server {
class Config;
}

namespace kren::home_v2 {

// Whether the own player has a record of an achievement.
using AchievementCheck = std::function<bool(std::int32_t achievementId)>;

// The event area of the last user information: the area the running event
// is held in and whether it is open now.
struct EventArea {
    std::int32_t area = -1; // none
    bool active = false;
};

// False for an area of 30 or more and for a locked area (its unlock
// achievement not recorded); an event-only area is open only while it is
// the event area and the event is active.
bool isAreaOpen(std::uint32_t area, const AchievementCheck& isAchieved, const EventArea& event);
// An event-only area that is the event area, active or not.
bool isEventArea(std::uint32_t area, const EventArea& event);

// The player has finished a normal battle (the milestone achievement) and
// the preset lets a first battle count as a normal one (areas 1 to 6, 27).
bool isModeSwitchAllowed(const AchievementCheck& isAchieved, const server::Config& preset);
// The preset plays the quick game rule (areas 0 and 23 to 26).
bool hasAreaRuleFlag(const server::Config& preset);

// The rule presets of the areas, made on first use and kept as long as the
// cache lives (the home screen's life).
class AreaConfigCache {
public:
    // Never empty. Areas of 30 or more share one entry with the default
    // rules, as the presets give them.
    std::shared_ptr<server::Config> get(std::uint32_t area);

private:
    std::map<std::uint32_t, std::shared_ptr<server::Config>> m_configs;
};

} // namespace kren::home_v2
