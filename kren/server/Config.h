#pragma once

// The rule configuration of a table, made from the area number the game
// server names it by: the library's defaults, then the area's preset (tile
// set, players, points, placement adjustments, rule flags, waits). The game
// client state overrides the waits, "roundmax" and the flags with the values
// of the server's "battle" message afterwards. Areas above 29 keep the
// defaults.

#include "tov/bignum.h"
#include "tov/mj/Tiles.h"
#include "tov/server/Config.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kren::server {

class Config : public tov::server::Config {
public:
    static constexpr std::uint32_t kAreaCount = 30;

    // Bits of `gameFlags`.
    static constexpr std::uint32_t kGameFlagDontMatchPlayer = 0x02;
    static constexpr std::uint32_t kGameFlagDontInviteOffer = 0x04;
    static constexpr std::uint32_t kGameFlagInviteOnly = 0x08;
    static constexpr std::uint32_t kGameFlagNormalBattle
        = 0x10; // the first battle here counts as a normal one

    // Bits of the rule flags word that the presets and the "battle" message change.
    static constexpr std::uint32_t kRuleFlagQuickGame = 0x80;

    static std::shared_ptr<Config> create(std::uint32_t area);

    void setPlacementAdjustments(const std::vector<tov::Bignum>& adjustments)
    {
        placementAdjustments = adjustments;
    }
    // Rebuilds the tile multiset from the listed kinds only, keeping its size:
    // tile i of the old total goes to kind (i mod n), so the first kinds get
    // one copy more when the total does not divide.
    void setAllowedTiles(const tov::mj::Tiles& kinds);

    // The rule integers A, B and C of the presets.
    std::int32_t& ruleIntegerA() { return furtherValues[0]; }
    std::int32_t& ruleIntegerB() { return furtherValues[1]; }
    std::int32_t& ruleIntegerC() { return furtherValues[2]; }
    // The word beside the fourth count (bits 32 to 63 of the disabled-yaku mask).
    std::uint32_t neighbourWord() const { return static_cast<std::uint32_t>(disabledYaku >> 32); }
    void setNeighbourWord(std::uint32_t word);

    std::uint32_t preset = 0;
    tov::Bignum amount = 100;
    std::int32_t reserved = 0;
    std::uint32_t gameFlags = 0;

private:
    void applyPreset(std::uint32_t area);
};

// Six numbers per area for the screens that list and enter areas: c0 = 1
// for an area entered only through its current event set, c1 an amount shown
// with the area, c2 a second amount shown when c3 is 1, c4 an upper limit the
// home screen compares with the player's holdings; c5 is read by the
// screens as it stands.
struct GameModeInfo {
    std::int32_t c0, c1, c2, c3, c4, c5;
    friend bool operator==(const GameModeInfo&, const GameModeInfo&) = default;
};

// Row 0 for an index of 30 or more.
const GameModeInfo& getGameModeInfo(std::uint32_t index);

} // namespace kren::server
