/*
 * Turns an area's required assets or fee into a pass or a dialog type with its amounts.
 * checkAssets and checkFee start from one record holding kind, area name and amount, then fill
 * only the fields their outcome needs; entryDialogParameters flattens that record into the
 * dialog's strings. The two stone checks share one rule and differ only in the dialog they name.
 */
#include "kren/home_v2/AreaEntryCheck.h"

#include "engine/text/TextManager.h"
#include "kren/framework/AreaInfo.h"
#include "kren/home_v2/AreaDialogs.h"
#include "kren/server/Config.h"
#include "kren/text/LargeNumber.h"

namespace kren::home_v2 {
namespace {

// Bignum has no product; the stone count times 10,000 always fits 64 bits.
tov::Bignum stonesAsMoney(std::int32_t stones)
{
    // The cast comes before the product because 32 bits would overflow from 214,749 stones on.
    return tov::Bignum(std::to_string(static_cast<std::int64_t>(stones) * kMoneyPerStone));
}

// Only for a positive amount.
tov::Bignum stonesCovering(const tov::Bignum& money)
{
    // Rounds up: 10,000 money gives 1 stone, 10,001 gives 2.
    return (money + tov::Bignum(kMoneyPerStone - 1)) / tov::Bignum(kMoneyPerStone);
}

EntryCheck startCheck(EntryCheck::Kind kind, std::uint32_t area, tov::Bignum amount)
{
    EntryCheck check;
    check.kind = kind;
    check.areaNameTextId = framework::getAreaInfo(area).nameTextId;
    check.amount = std::move(amount);
    return check;
}

StoneCheck checkStones(std::int32_t availableStones, std::uint32_t dialogType)
{
    StoneCheck check;
    check.passed = availableStones >= kPrivateGameStones;
    if (!check.passed) {
        check.dialogType = dialogType;
        check.missing = kPrivateGameStones - availableStones;
    }
    return check;
}

} // namespace

EntryCheck checkAssets(std::uint32_t area, const server::GameModeInfo& mode, const Holdings& holdings)
{
    EntryCheck check = startCheck(EntryCheck::Kind::Assets, area, tov::Bignum(mode.c4));
    // The amount is already set, but passed stays false and dialogType 0, which is the silent
    // failure.
    if (!holdings.hasOwnUser)
        return check;
    const tov::Bignum held = holdings.money + stonesAsMoney(holdings.availableStones);
    if (check.amount <= held) {
        check.passed = true;
        return check;
    }
    check.dialogType = area_dialog::assetsLacking;
    check.shortfall = check.amount - held;
    // The shortfall is above zero here, as stonesCovering requires. Needing 50,000 with 12,000
    // money and 3 stones leaves 8,000 short, so 1 more stone.
    check.stones = stonesCovering(check.shortfall);
    return check;
}

EntryCheck checkFee(std::uint32_t area, const server::GameModeInfo& mode, const Holdings& holdings)
{
    EntryCheck check = startCheck(EntryCheck::Kind::Fee, area, tov::Bignum(mode.c2));
    if (!holdings.hasOwnUser)
        return check;
    const tov::Bignum available(holdings.availableStones);
    // The table's flag is its low byte.
    if ((mode.c3 & 0xff) != 0) {
        if (check.amount <= available) {
            check.passed = true;
            return check;
        }
        check.dialogType = area_dialog::feeStonesLacking;
        // This shortfall counts stones, not money; stones and lacking keep their defaults.
        check.shortfall = check.amount - available;
        return check;
    }
    if (check.amount <= holdings.money) {
        check.passed = true;
        return check;
    }
    check.shortfall = check.amount - holdings.money;
    // Stones replace the whole fee rather than top up the money: a fee of 25,000 against 24,000
    // money is 1,000 short yet takes 3 stones, so with 1 available 2 are lacking.
    check.stones = stonesCovering(check.amount);
    if (available < check.stones) {
        check.dialogType = area_dialog::feeLackingWithStones;
        check.lacking = check.stones - available;
    } else {
        check.dialogType = area_dialog::feeLacking;
    }
    return check;
}

std::vector<std::string> entryDialogParameters(const EntryCheck& check, zek::text::TextManager& texts)
{
    // The position in the list is the parameter number in the dialog text, so reordering would
    // swap the values shown.
    std::vector<std::string> parameters {
        texts.getText(check.areaNameTextId),
        text::formatLargeNumber(check.amount),
        text::formatLargeNumber(check.shortfall),
        check.stones.toString(),
    };
    if (check.kind == EntryCheck::Kind::Fee)
        parameters.push_back(check.lacking.toString());
    return parameters;
}

StoneCheck checkPrivateAreaStones(std::int32_t availableStones)
{
    return checkStones(availableStones, area_dialog::privateStonesLacking);
}

StoneCheck checkDeskStones(std::int32_t availableStones)
{
    return checkStones(availableStones, area_dialog::deskStonesLacking);
}

std::vector<std::string> stoneDialogParameters(const StoneCheck& check)
{
    return { std::to_string(kPrivateGameStones), std::to_string(check.missing) };
}

} // namespace kren::home_v2
