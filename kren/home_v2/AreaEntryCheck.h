#pragma once

// The entry checks of an area against the player's money and stones, as
// pure functions: what the player holds, the area's row of the game-mode
// table, and what comes out (pass, or the dialog to show with its amounts).
// One stone counts as 10,000 money. Without an own user every check fails
// with no dialog.
//
// Order on the start button: checkAssets, then checkFee; a private game or a
// desk game checks only for the 2 stones they need.

#include "tov/bignum.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kren::server {
struct GameModeInfo;
}
namespace zek::text {
class TextManager;
}

namespace kren::home_v2 {

inline constexpr std::int32_t kMoneyPerStone = 10000;
// What a desk game or a private game mode asks for.
inline constexpr std::int32_t kPrivateGameStones = 2;

// What the checks read of the own user.
struct Holdings {
    bool hasOwnUser = false;
    tov::Bignum money;
    // Free plus paid stones less those held by pending offers.
    std::int32_t availableStones = 0;
};

struct EntryCheck {
    enum class Kind { Assets, Fee };

    Kind kind = Kind::Assets;
    bool passed = false;
    std::uint32_t dialogType = 0; // 0: fail silently (or passed)
    std::uint32_t areaNameTextId = 0;
    tov::Bignum amount; // the assets required, or the fee
    tov::Bignum shortfall;
    tov::Bignum stones; // stones that would make up the shortfall (assets) or pay the fee (money fee)
    tov::Bignum lacking; // stones missing for that (money fee only)
};

// Required = column 4 of the mode row; held = money + stones x 10,000.
EntryCheck checkAssets(std::uint32_t area, const server::GameModeInfo& mode, const Holdings& holdings);
// Fee = column 2, in stones when column 3 is set, else in money.
EntryCheck checkFee(std::uint32_t area, const server::GameModeInfo& mode, const Holdings& holdings);

// The failed check's dialog parameters: {0} the area's name, {1} the amount
// and {2} the shortfall as large numbers, {3} the stones and, for the fee,
// {4} the lacking stones in decimal.
std::vector<std::string> entryDialogParameters(const EntryCheck& check, zek::text::TextManager& texts);

struct StoneCheck {
    bool passed = false;
    std::uint32_t dialogType = 0;
    std::int32_t missing = 0; // kPrivateGameStones - available when refused
};

// The stones a private game mode of an area and a desk game need.
StoneCheck checkPrivateAreaStones(std::int32_t availableStones);
StoneCheck checkDeskStones(std::int32_t availableStones);
// {0} the stones needed, {1} the stones missing.
std::vector<std::string> stoneDialogParameters(const StoneCheck& check);

} // namespace kren::home_v2
