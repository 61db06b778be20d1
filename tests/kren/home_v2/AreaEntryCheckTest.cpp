/*
 * Tests the checks made before a player enters an area: whether the assets reach the requirement,
 * whether the fee can be paid, and whether the stones suffice for a private or desk game. A check
 * returns a passed flag, a dialog type and the figures behind a refusal, which
 * entryDialogParameters or stoneDialogParameters turns into the dialog's strings. The tables of
 * cases use made-up rows and holdings; one test takes the real rows of areas 4 and 1 through both
 * entry checks to the finished strings.
 */
#include "kren/home_v2/AreaEntryCheck.h"

#include "engine/text/TextManager.h"
#include "kren/framework/AreaInfo.h"
#include "kren/server/Config.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kren::home_v2 {
namespace {

using server::GameModeInfo;
using Strings = std::vector<std::string>;

// Holds just the texts a test fills in; an unknown id gives an empty string.
class TableTexts : public zek::text::TextManager {
public:
    std::string getText(uint32_t textId) override
    {
        const auto found = texts.find(textId);
        return found == texts.end() ? std::string() : found->second;
    }
    std::map<std::uint32_t, std::string> texts;
};

// The leading true says that there is an own user. Money comes as a string so that a case can
// exceed 64 bits.
Holdings holding(const char* money, std::int32_t stones)
{
    return Holdings { true, tov::Bignum(money), stones };
}

// Mode rows: {event-only, stake, fee, fee in stones, assets required, -}.
GameModeInfo requiring(std::int32_t assets)
{
    return { 0, 1000, 0, 0, assets, 0 };
}
GameModeInfo moneyFee(std::int32_t fee)
{
    return { 0, 1000, fee, 0, 0, 0 };
}
GameModeInfo stoneFee(std::int32_t fee)
{
    return { 0, 1000, fee, 1, 0, 0 };
}

// The stones reported are the shortfall divided by 10,000, rounded up. Money of 5,000 with 2
// stones makes 25,000, so a requirement of 25,001 is short by 1 and still takes 1 stone. Money of
// 25,000 with -1 stones makes 15,000, so 20,000 is short by 5,000 and again takes 1.
TEST(AreaEntryCheckTest, AssetsCountEachStoneAsTenThousand)
{
    const struct {
        const char* name;
        std::int32_t required;
        Holdings holdings;
        bool passed;
        const char* shortfall;
        const char* stones;
    } cases[] = {
        { "money and stones together reach it", 20000, holding("5000", 2), true, "0", "0" },
        { "exactly enough", 25000, holding("5000", 2), true, "0", "0" },
        { "one short", 25001, holding("5000", 2), false, "1", "1" },
        { "nothing required", 0, holding("0", 0), true, "0", "0" },
        { "a million with ten stones", 1000000, holding("0", 10), false, "900000", "90" },
        { "stones round up", 1000000, holding("1", 0), false, "999999", "100" },
        { "money beyond 64 bits", 1000000, holding("100000000000000000000000", 0), true, "0", "0" },
        // Pending offers can take the available stones below zero; they count against the money.
        { "offers beyond the stones", 20000, holding("25000", -1), false, "5000", "1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryCheck check = checkAssets(3, requiring(c.required), c.holdings);
        EXPECT_EQ(check.passed, c.passed);
        EXPECT_EQ(check.dialogType, c.passed ? 0u : 0x72c370c4u);
        EXPECT_EQ(check.amount, tov::Bignum(c.required));
        EXPECT_EQ(check.shortfall.toString(), c.shortfall);
        EXPECT_EQ(check.stones.toString(), c.stones);
        EXPECT_EQ(check.areaNameTextId, framework::getAreaInfo(3).nameTextId);
    }
}

// A stone fee reports its shortfall in stones. For a money fee the stones are counted from the
// whole fee, not from the shortfall: 30,000 with 25,000 held is short by 5,000 but reports 3
// stones. The lacking stones are that count less those held, never below 0, and they choose the
// dialog: 10,000 with one stone lacks 0 and gives 0x3848c644, while 10,001 needs 2, lacks 1 and
// gives 0x29f90d88.
TEST(AreaEntryCheckTest, TheFeeIsPaidInStonesOrInMoney)
{
    const struct {
        const char* name;
        GameModeInfo mode;
        Holdings holdings;
        std::uint32_t dialog; // 0: passed
        const char* shortfall;
        const char* stones;
        const char* lacking;
    } cases[] = {
        { "three stones, two held", stoneFee(3), holding("100000000", 2), 0x7eabbd87, "1", "0", "0" },
        { "three stones, three held", stoneFee(3), holding("0", 3), 0, "0", "0", "0" },
        { "stones fee ignores money", stoneFee(1), holding("100000000", 0), 0x7eabbd87, "1", "0", "0" },
        // Only the flag's low byte counts.
        { "flag in the low byte", GameModeInfo { 0, 0, 3, 0x101, 0, 0 }, holding("0", 2), 0x7eabbd87, "1",
            "0", "0" },
        { "flag beyond the low byte", GameModeInfo { 0, 0, 3, 0x100, 0, 0 }, holding("3", 0), 0, "0", "0",
            "0" },
        { "10,000 money, nothing held", moneyFee(10000), holding("0", 0), 0x29f90d88, "10000", "1", "1" },
        { "10,000 money, one stone", moneyFee(10000), holding("0", 1), 0x3848c644, "10000", "1", "0" },
        { "10,001 money, one stone", moneyFee(10001), holding("0", 1), 0x29f90d88, "10001", "2", "1" },
        { "money fee partly held", moneyFee(30000), holding("25000", 0), 0x29f90d88, "5000", "3", "3" },
        { "money fee held", moneyFee(30000), holding("30000", 0), 0, "0", "0", "0" },
        // Stones never pay a money fee by themselves here: the dialog offers them.
        { "stones would pay it", moneyFee(30000), holding("0", 50), 0x3848c644, "30000", "3", "0" },
        { "no fee", moneyFee(0), holding("0", 0), 0, "0", "0", "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryCheck check = checkFee(28, c.mode, c.holdings);
        EXPECT_EQ(check.passed, c.dialog == 0);
        EXPECT_EQ(check.dialogType, c.dialog);
        EXPECT_EQ(check.amount, tov::Bignum(c.mode.c2));
        EXPECT_EQ(check.shortfall.toString(), c.shortfall);
        EXPECT_EQ(check.stones.toString(), c.stones);
        EXPECT_EQ(check.lacking.toString(), c.lacking);
    }
}

TEST(AreaEntryCheckTest, WithoutAnOwnUserBothChecksFailSilently)
{
    // The rows below ask for 0, so only the missing user can make the checks fail. The dialog type
    // is 0 just as on a pass, so only the passed flag tells the two apart.
    const Holdings nobody { false, tov::Bignum(100000000), 100 };
    for (const auto& check : { checkAssets(1, requiring(0), nobody), checkFee(1, moneyFee(0), nobody),
             checkFee(4, stoneFee(0), nobody) }) {
        EXPECT_FALSE(check.passed);
        EXPECT_EQ(check.dialogType, 0u);
    }
}

TEST(AreaEntryCheckTest, TheAreasOwnRowsGiveTheDialogsTheirParameters)
{
    TableTexts texts;
    texts.texts[framework::getAreaInfo(4).nameTextId] = "四麻南";
    texts.texts[framework::getAreaInfo(1).nameTextId] = "一般東";

    // Area 4 asks for 1,000,000 assets and 3 stones of fee.
    const GameModeInfo& area4 = server::getGameModeInfo(4);
    // Ten stones are worth 100,000, which leaves 900,000 or 90 stones missing. The strings give
    // such large sums in units of ten thousand, while area 1's 10,000 below stays in digits.
    const EntryCheck assets = checkAssets(4, area4, holding("0", 10));
    EXPECT_EQ(assets.dialogType, 0x72c370c4u);
    EXPECT_EQ(entryDialogParameters(assets, texts), (Strings { "四麻南", "100<万>", "90<万>", "90" }));

    const EntryCheck stoneShort = checkFee(4, area4, holding("1000000", 2));
    // The assets suffice with these holdings, so the refusal comes from the fee alone.
    ASSERT_TRUE(checkAssets(4, area4, holding("1000000", 2)).passed);
    EXPECT_EQ(stoneShort.dialogType, 0x7eabbd87u);
    EXPECT_EQ(entryDialogParameters(stoneShort, texts), (Strings { "四麻南", "3", "1", "0", "0" }));

    // Area 1: 20,000 required, a money fee of 10,000.
    const GameModeInfo& area1 = server::getGameModeInfo(1);
    ASSERT_TRUE(checkAssets(1, area1, holding("5000", 2)).passed);
    // Holdings that just passed as assets of 25,000 fail here, because stones do not count towards
    // a money fee: 10,000 less 5,000 leaves 5,000. One stone would cover the fee and two are held,
    // so 0 are lacking.
    const EntryCheck moneyShort = checkFee(1, area1, holding("5000", 2));
    EXPECT_EQ(moneyShort.dialogType, 0x3848c644u);
    EXPECT_EQ(entryDialogParameters(moneyShort, texts), (Strings { "一般東", "10000", "5000", "1", "0" }));
}

// Both games share one rule and differ in the dialog type. The missing stones are 2 less those
// available, so -3 gives 5.
TEST(AreaEntryCheckTest, PrivateAndDeskGamesNeedTwoStones)
{
    const struct {
        std::int32_t available;
        bool passed;
        const char* missing;
    } cases[] = {
        { 2, true, "0" },
        { 50, true, "0" },
        { 1, false, "1" },
        { 0, false, "2" },
        { -3, false, "5" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        const StoneCheck privateGame = checkPrivateAreaStones(c.available);
        const StoneCheck desk = checkDeskStones(c.available);
        EXPECT_EQ(privateGame.passed, c.passed);
        EXPECT_EQ(desk.passed, c.passed);
        EXPECT_EQ(privateGame.dialogType, c.passed ? 0u : 0x33d564cfu);
        EXPECT_EQ(desk.dialogType, c.passed ? 0u : 0x5dce1349u);
        if (!c.passed) {
            EXPECT_EQ(stoneDialogParameters(privateGame), (Strings { "2", c.missing }));
            EXPECT_EQ(stoneDialogParameters(desk), (Strings { "2", c.missing }));
        }
    }
}

} // namespace
} // namespace kren::home_v2
