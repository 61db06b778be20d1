#pragma once

// The home screen's constant area tables: one record per play area (its tab
// group, the nodes of its button in the home level, the achievements that
// unlock and mark it, the account rank it asks for and the built-in text of
// its daily code) and one row per tab group. Indexes are the area numbers
// of the area-info and game-mode tables, 0 to 29.
//
// Nothing here reads a setting: the daily-code texts of the records are the
// defaults, and DailyAreaCode.h gives the texts actually in force.

#include <array>
#include <cstdint>
#include <optional>

namespace kren::home_v2 {

inline constexpr std::uint32_t kHomeAreaCount = 30;
inline constexpr std::uint32_t kAreaGroupCount = 4;
// Areas 7 to 22 ask for a daily code, one text each.
inline constexpr std::uint32_t kFirstCodeArea = 7;
inline constexpr std::uint32_t kDailyCodeCount = 16;
inline constexpr std::uint32_t kDailyCodeLength = 13;
// Recorded once the player has finished a normal battle; it unlocks areas 1 to 6.
inline constexpr std::int32_t kMilestoneAchievement = 2000;

// Fifteen words, in the order the area list and the entry checks count them.
struct HomeArea {
    std::uint32_t group; // 0 to 3, the tab the area sits under
    std::uint32_t button; // the area button node
    std::uint32_t frame; // the frame node drawn around the selected area
    std::uint32_t label; // the label node shown with the selected area
    std::uint32_t eventBadge; // 0 for none; only event-only areas have one
    std::uint32_t openComment; // the event comment node while the area is open, 0 for none
    std::uint32_t closedComment; // the event comment node while the area is closed, 0 for none
    std::int32_t unlockAchievement; // 0 for an area open from the start
    std::uint32_t unused8; // no reader; 0
    std::uint32_t unused9; // no reader; 0
    std::int32_t firstMarkAchievement; // drives the button's first mark
    std::int32_t secondMarkAchievement; // drives the second mark, which replaces the first
    std::uint32_t minimumRank; // the account rank below which the area is hidden
    std::uint32_t labelText; // the text the area button shows, 0 for none
    const char* dailyCode; // the built-in daily-code text, nullptr when the area asks for none
};

// Indexed by area number.
extern const std::array<HomeArea, kHomeAreaCount> homeAreaTable;

struct AreaGroup {
    std::uint32_t minimumRank;
    std::uint32_t tab; // the tab node
    std::uint32_t firstButton; // the button selected when the tab is clicked
    std::uint32_t currentGroupNode; // shown while this group is the current one; 0 for none
    std::uint32_t tabLabelText; // text id
};

// Indexed by group.
extern const std::array<AreaGroup, kAreaGroupCount> areaGroupTable;

// The area whose button node is `button`; none when no record has it (the
// home screen then counts area 0 as selected).
std::optional<std::uint32_t> areaOfButton(std::uint32_t button);

} // namespace kren::home_v2
