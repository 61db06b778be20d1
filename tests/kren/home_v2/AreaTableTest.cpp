/*
 * Holds the static home-area table and the tab table to their rules, row by row. The expected
 * groups, button ids and unlock rules are written out here, while names and event-only areas are
 * read from the framework's and the server's tables under the same area index. Lookups run both
 * ways: from a row to its button id, and from that id back to the area through areaOfButton. A
 * change to a row therefore has to agree with the tables it shares its index with.
 */
#include "kren/home_v2/AreaTable.h"

#include "kren/framework/AreaInfo.h"
#include "kren/server/Config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace kren::home_v2 {
namespace {

TEST(AreaTableTest, EveryAreaSitsUnderItsTab)
{
    // One area number indexes the home, framework and server tables alike, so a differing count
    // has to stop the build.
    static_assert(kHomeAreaCount == framework::kAreaCount);
    static_assert(kHomeAreaCount == server::Config::kAreaCount);
    // Both ends are inclusive. Group 0 takes two rows because area 27 belongs to it although its
    // number lies far behind 0 to 6.
    const struct {
        std::uint32_t first, last, group;
    } ranges[] = {
        { 0, 6, 0 },
        { 7, 22, 1 },
        { 23, 26, 2 },
        { 27, 27, 0 },
        { 28, 29, 3 },
    };
    int checked = 0;
    for (const auto& range : ranges) {
        for (std::uint32_t area = range.first; area <= range.last; ++area, ++checked)
            EXPECT_EQ(homeAreaTable[area].group, range.group) << "area " << area;
    }
    // 7 + 16 + 4 + 1 + 2 areas: a range that is shortened by mistake shows up here.
    EXPECT_EQ(checked, 30);

    // A tab's first button is the lowest area of its group, and the tab's rank is what the group's
    // areas ask for at least.
    for (std::uint32_t group = 0; group < kAreaGroupCount; ++group) {
        const AreaGroup& row = areaGroupTable[group];
        const std::optional<std::uint32_t> first = areaOfButton(row.firstButton);
        // Stops the test here, since the next line dereferences the result.
        ASSERT_TRUE(first) << "group " << group;
        EXPECT_EQ(homeAreaTable[*first].group, group);
        for (std::uint32_t area = 0; area < *first; ++area)
            EXPECT_NE(homeAreaTable[area].group, group) << "area " << area;
        for (const HomeArea& area : homeAreaTable) {
            if (area.group == group) {
                EXPECT_GE(area.minimumRank, row.minimumRank) << "group " << group;
            }
        }
    }
    // Area 27 lives in group 0 but only for accounts of rank 3 and up.
    EXPECT_EQ(homeAreaTable[27].minimumRank, 3u);
    EXPECT_EQ(homeAreaTable[0].minimumRank, 0u);
}

TEST(AreaTableTest, ButtonsAndOtherNodesAreDistinctAndFindTheirArea)
{
    // Listed in area order, so two swapped rows fail even though the ids stay distinct.
    const std::uint32_t buttons[kHomeAreaCount]
        = { 0x50fc62cb, 0x27fb525d, 0x3ef203e7, 0x49f53371, 0x5791a6d2, 0x20969644, 0x399fc7fe, 0x4e98f768,
              0x5e27eaf9, 0x2920da6f, 0x6126093a, 0x162139ac, 0x0f286816, 0x782f5880, 0x664bcd23, 0x114cfdb5,
              0x0845ac0f, 0x7f429c99, 0x6ffd8108, 0x18fab19e, 0x4a0b5af9, 0x3d0c6a6f, 0x24053bd5, 0x53020b43,
              0x4d669ee0, 0x3a61ae76, 0x2368ffcc, 0x546fcf5a, 0x44d0d2cb, 0x33d7e25d };
    std::set<std::uint32_t> nodes;
    int nodeCount = 0;
    for (std::uint32_t area = 0; area < kHomeAreaCount; ++area) {
        const HomeArea& row = homeAreaTable[area];
        EXPECT_EQ(row.button, buttons[area]) << "area " << area;
        EXPECT_EQ(areaOfButton(buttons[area]), area);
        for (const std::uint32_t node :
            { row.button, row.frame, row.label, row.eventBadge, row.openComment, row.closedComment }) {
            // Zero means the area has no such node. Counting the zeros would report them as shared
            // ids.
            if (node != 0) {
                nodes.insert(node);
                ++nodeCount;
            }
        }
        // Only the event-only areas have event nodes, and they have all three.
        const bool eventOnly = server::getGameModeInfo(area).c0 == 1;
        EXPECT_EQ(row.eventBadge != 0, eventOnly) << "area " << area;
        EXPECT_EQ(row.openComment != 0, eventOnly) << "area " << area;
        EXPECT_EQ(row.closedComment != 0, eventOnly) << "area " << area;
        EXPECT_NE(row.frame, 0u);
        EXPECT_NE(row.label, 0u);
        EXPECT_EQ(row.unused8 | row.unused9, 0u);
        // The button shows the area's name.
        EXPECT_EQ(row.labelText, framework::getAreaInfo(area).nameTextId) << "area " << area;
        EXPECT_NE(row.firstMarkAchievement, row.secondMarkAchievement);
    }
    // The set drops repeats, so an id used twice leaves it smaller than the count.
    EXPECT_EQ(static_cast<int>(nodes.size()), nodeCount) << "two roles share a node";
    EXPECT_FALSE(areaOfButton(0));
    EXPECT_FALSE(areaOfButton(0x67059bf5)); // a tab, not an area
}

TEST(AreaTableTest, AreasOneToSixWaitForTheMilestoneAndSevenToTwentyTwoForACode)
{
    std::set<std::string> codes;
    for (std::uint32_t area = 0; area < kHomeAreaCount; ++area) {
        const HomeArea& row = homeAreaTable[area];
        EXPECT_EQ(row.unlockAchievement, area >= 1 && area <= 6 ? 2000 : 0) << "area " << area;
        const bool coded = area >= 7 && area <= 22;
        // Has to be fatal: a std::string must not be built from a null pointer below.
        ASSERT_EQ(row.dailyCode != nullptr, coded) << "area " << area;
        if (!coded)
            continue;
        const std::string code = row.dailyCode;
        codes.insert(code);
        // With the eight digits of the date this makes the 21 bytes that are hashed.
        EXPECT_EQ(code.size(), 13u) << "area " << area;
        for (const char c : code) {
            const bool digit = c >= '0' && c <= '9';
            const bool lower = c >= 'a' && c <= 'z';
            // The bounds shut out blanks, control characters and bytes beyond ASCII. They also
            // keep a zero byte from strchr, which would find the list's own terminator. Upper-case
            // letters match none of the three classes.
            const bool punctuation
                = c > 0x20 && c < 0x7f && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c);
            EXPECT_TRUE(digit || lower || punctuation) << "area " << area << " '" << c << "'";
        }
    }
    // Areas 7 to 22 are 16 areas. Equal texts would give two areas the same key on the same day.
    EXPECT_EQ(codes.size(), 16u) << "two areas share a code";
}

} // namespace
} // namespace kren::home_v2
