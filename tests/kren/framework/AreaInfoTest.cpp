/*
 * Checks the fixed table behind getAreaInfo() and the two functions that turn a row into display
 * text. The table tests pin the fallback for numbers outside the table and the values that tell
 * groups of areas apart. The text test feeds areaName() and areaSecondText() from a map held by a
 * small fake text manager, so no real text data is needed.
 */
#include "kren/framework/AreaInfo.h"

#include "engine/text/TextManager.h"

#include <gtest/gtest.h>

#include <map>

namespace kren::framework {
namespace {

class TableTexts : public zek::text::TextManager {
public:
    std::string getText(uint32_t textId) override
    {
        const auto found = texts.find(textId);
        return found == texts.end() ? std::string() : found->second;
    }
    std::map<std::uint32_t, std::string> texts;
};

TEST(AreaInfoTest, AreasOutOfRangeGiveAreaZero)
{
    // 30 is the first number past the table, as area 29 still has its own row. Addresses are
    // compared, so the fallback must return the row of area 0 itself.
    for (const std::uint32_t area : { 30u, 31u, 0xFFFFFFFFu, 0u })
        EXPECT_EQ(&getAreaInfo(area), &getAreaInfo(0)) << area;
    EXPECT_EQ(getAreaInfo(0).nameTextId, 0x5f23b7d4u);
    EXPECT_STREQ(getAreaInfo(0).label, "一局打ち");
}

TEST(AreaInfoTest, EveryRowCarriesItsOwnNumberAndTheComputerAreasAreFlagged)
{
    for (std::uint32_t area = 0; area < kAreaCount; ++area) {
        const AreaInfo& info = getAreaInfo(area);
        EXPECT_EQ(info.area, area);
        EXPECT_EQ(info.flagA, area >= 23 && area <= 26 ? 1 : 0) << area;
        if (area >= 7 && area <= 22) {
            EXPECT_EQ(info.secondTextId, 0x380efad1u) << area;
            EXPECT_EQ(info.label, nullptr) << area;
        } else {
            EXPECT_NE(info.secondTextId, 0x380efad1u) << area;
        }
    }
    EXPECT_STREQ(getAreaInfo(24).label, "CPU対戦");
    EXPECT_STREQ(getAreaInfo(5).label, "ダブルアップ");
    EXPECT_EQ(getAreaInfo(29).nameTextId, 0x717a9e57u);
    EXPECT_EQ(getAreaInfo(29).secondTextId, 0x42ca08dbu);
    EXPECT_EQ(getAreaInfo(1).flagB, 1);
    EXPECT_EQ(getAreaInfo(0).flagC, 0);
    EXPECT_EQ(getAreaInfo(7).flagC, 1);
}

TEST(AreaInfoTest, NamesAndSecondTextsComeFromTheTextTable)
{
    TableTexts texts;
    texts.texts = { { 0x40af85ea, "Three" }, { 0x0a7fd316, "second" }, { 0x1220d674, " (suffix)" } };
    EXPECT_EQ(areaName(getAreaInfo(2), texts), "Three");
    // The two texts are joined without a separator; the blank comes from the suffix text.
    EXPECT_EQ(areaSecondText(getAreaInfo(2), texts), "second (suffix)");
    EXPECT_EQ(areaName(getAreaInfo(3), texts), "");
}

} // namespace
} // namespace kren::framework
