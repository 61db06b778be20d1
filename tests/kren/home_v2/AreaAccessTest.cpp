/*
 * Pins down which areas a player may enter, judged by the area number, the achievements held and
 * the current event, and how each area's preset is handed out. The access functions take their
 * achievements as a callback, so the tests build one from a plain set of ids and also pass a null
 * one. The last two tests each make their own AreaConfigCache, because its presets are shared and
 * can be changed by whoever gets them.
 */
#include "kren/home_v2/AreaAccess.h"

#include "kren/server/Config.h"

#include <gtest/gtest.h>

#include <set>

namespace kren::home_v2 {
namespace {

AchievementCheck holding(std::set<std::int32_t> achievements)
{
    return [achievements](std::int32_t id) { return achievements.contains(id); };
}

TEST(AreaAccessTest, LockedEventAndOrdinaryAreas)
{
    const AchievementCheck none = holding({});
    const AchievementCheck milestone = holding({ 2000 });
    const EventArea noEvent;
    const EventArea area4Running { 4, true };
    const EventArea area4Closed { 4, false };
    const EventArea area5Running { 5, true };
    const struct {
        const char* name;
        std::uint32_t area;
        // A row may build its check in place: brace initialization of an aggregate keeps a
        // temporary bound to this reference alive as long as the table.
        const AchievementCheck& achievements;
        EventArea event;
        bool open;
    } cases[] = {
        { "area 0 is open from the start", 0, none, noEvent, true },
        { "areas 1 to 6 wait for the milestone", 1, none, noEvent, false },
        { "area 3 without it", 3, none, noEvent, false },
        { "area 6 without it", 6, none, noEvent, false },
        { "area 1 with it", 1, milestone, noEvent, true },
        { "area 6 with it", 6, milestone, noEvent, true },
        { "another achievement does not unlock", 2, holding({ 2001, 2102 }), noEvent, false },
        // Areas 4 and 5 are event-only.
        { "event area running", 4, milestone, area4Running, true },
        { "another area's event", 4, milestone, area5Running, false },
        { "event not active", 4, milestone, area4Closed, false },
        { "no event", 5, milestone, noEvent, false },
        { "event running but area locked", 4, none, area4Running, false },
        { "an ordinary area ignores the event record", 3, milestone, EventArea { 3, false }, true },
        { "areas 7 to 29 open from the start", 7, none, noEvent, true },
        { "area 29", 29, none, noEvent, true },
        { "no area 30", 30, milestone, EventArea { 30, true }, false },
        { "no area 2^32 - 1", 0xffffffff, milestone, noEvent, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isAreaOpen(c.area, c.achievements, c.event), c.open);
    }
    // Without an achievement check every locked area stays locked.
    EXPECT_FALSE(isAreaOpen(1, nullptr, noEvent));
    // Area 0 needs no achievement, so a null check does not close it.
    EXPECT_TRUE(isAreaOpen(0, nullptr, noEvent));
}

// The area must match the event's and be one of the event-only ones. Whether the event is running
// is left to isAreaOpen, which refuses area 4 while its event is closed.
TEST(AreaAccessTest, AnEventAreaIsTheRunningEventsOwnEventOnlyArea)
{
    EXPECT_TRUE(isEventArea(4, EventArea { 4, true }));
    EXPECT_TRUE(isEventArea(4, EventArea { 4, false })); // the status is not asked
    EXPECT_TRUE(isEventArea(5, EventArea { 5, false }));
    EXPECT_FALSE(isEventArea(4, EventArea { 5, true }));
    EXPECT_FALSE(isEventArea(4, EventArea {}));
    EXPECT_FALSE(isEventArea(3, EventArea { 3, true })); // not event-only
    EXPECT_FALSE(isEventArea(30, EventArea { 30, true }));
}

TEST(AreaAccessTest, ThePresetsDecideTheModeSwitchAndTheRuleFlag)
{
    const AchievementCheck milestone = holding({ 2000 });
    const AchievementCheck none = holding({});
    AreaConfigCache cache;
    for (std::uint32_t area = 0; area < 30; ++area) {
        SCOPED_TRACE(area);
        const auto preset = cache.get(area);
        ASSERT_TRUE(preset);
        // Area 27 lies outside the locked areas 1 to 6, yet switching its mode still needs the
        // milestone, as the two refusals below show for every preset.
        const bool switchable = (area >= 1 && area <= 6) || area == 27;
        const bool ruleFlag = area == 0 || (area >= 23 && area <= 26);
        EXPECT_EQ(isModeSwitchAllowed(milestone, *preset), switchable);
        EXPECT_FALSE(isModeSwitchAllowed(none, *preset));
        EXPECT_FALSE(isModeSwitchAllowed(nullptr, *preset));
        EXPECT_EQ(hasAreaRuleFlag(*preset), ruleFlag);
    }
}

TEST(AreaAccessTest, TheCacheMakesEachPresetOnceAndKeepsIt)
{
    AreaConfigCache cache;
    const auto first = cache.get(7);
    first->discardWait = 5; // the game client changes presets after a "battle" message
    // Compares the presets by identity: a second one with equal values would fail here, and the
    // changed wait would be lost with it.
    EXPECT_EQ(cache.get(7), first);
    EXPECT_EQ(cache.get(7)->discardWait, 5);
    EXPECT_NE(cache.get(8), first);
    EXPECT_EQ(cache.get(8)->preset, 8u);
    // Areas beyond the table share one preset of the default rules.
    EXPECT_EQ(cache.get(30), cache.get(0xffffffff));
    EXPECT_FALSE(hasAreaRuleFlag(*cache.get(30)));
}

} // namespace
} // namespace kren::home_v2
