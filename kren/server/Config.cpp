/*
 * Builds the rules of a table by laying one area's differences over the values a new library
 * configuration starts with, and keeps a separate constant table of screen numbers. The preset
 * switch assigns plain fields but changes flag words and tile counts in place, so it relies on
 * running once on an untouched object, which the factory sees to. The two halves share only the
 * area number as index.
 */
#include "kren/server/Config.h"

#include "kren/server/GameMessages.h"
#include "tov/mj/Tile.h"

#include <array>

namespace kren::server {

namespace {

using tov::Bignum;
using tov::mj::Tile;

// Each constant is named by its bit value. They are masks for ruleFlags, but kRule100 is also
// cleared in the neighbour word for areas 23 to 26.
constexpr std::uint32_t kRule2 = 0x2;
constexpr std::uint32_t kRule4 = 0x4;
constexpr std::uint32_t kRule8 = 0x8;
constexpr std::uint32_t kRule10 = 0x10;
constexpr std::uint32_t kRule20 = 0x20;
constexpr std::uint32_t kRule40 = 0x40;
constexpr std::uint32_t kRule100 = 0x100;
constexpr std::uint32_t kRule1000 = 0x1000;

// The row position is the area number, so a new row goes at the end together with a larger
// kAreaCount; a row left out would become zeros without a compile error.
constexpr std::array<GameModeInfo, Config::kAreaCount> kGameModes = { {
    { 0, 500, 0, 0, 0, 1 },
    { 0, 500, 10000, 0, 20000, 2 },
    { 0, 1000, 10000, 0, 50000, 3 },
    { 0, 10000, 20000, 0, 200000, 4 },
    { 1, 50000, 3, 1, 1000000, 5 },
    { 1, 50000, 2, 1, 1000000, 5 },
    { 0, 30000, 1, 1, 0, 5 },
    // 7 to 22
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    { 0, 1000, 0, 0, 0, 0 },
    // 23 to 26
    { 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 0, 0, 0 },
    { 0, 0, 0, 0, 0, 0 },
    { 0, 500, 10000, 0, 0, 2 },
    { 0, 1000, 10000, 1, 0, 0 },
    { 0, 1000, 10000, 1, 0, 0 },
} };

} // namespace

std::shared_ptr<Config> Config::create(std::uint32_t area)
{
    auto config = std::make_shared<Config>();
    config->preset = area;
    config->applyPreset(area);
    return config;
}

void Config::setNeighbourWord(std::uint32_t word)
{
    // The word is widened first because shifting a 32-bit value by 32 is undefined. The mask keeps
    // the low half: 0x0000000700000002 with word 5 becomes 0x0000000500000002.
    disabledYaku = (disabledYaku & 0xffffffffu) | (std::uint64_t { word } << 32);
}

void Config::setAllowedTiles(const tov::mj::Tiles& kinds)
{
    std::vector<const Tile*> list;
    for (const Tile* tile : kinds) {
        // Null and unknown tiles are dropped before the kinds are counted, so they take no share
        // of the total.
        if (tile != nullptr && !tile->isUnknown())
            list.push_back(tile->plain());
    }
    if (list.empty())
        return; // an empty list would leave no wall at all
    // Read before clearTiles empties the set, since the loop below hands out this many tiles. With
    // a total of 136 and 9 kinds, 136 = 9 * 15 + 1, so the first kind ends with 16 copies and the
    // others with 15.
    const std::int32_t total = totalTiles();
    clearTiles();
    for (std::int32_t i = 0; i < total; ++i) {
        const Tile* tile = list[static_cast<std::size_t>(i) % list.size()];
        setTileCount(tile, tileCount(tile) + 1);
    }
}

void Config::applyPreset(std::uint32_t area)
{
    const auto flagOn = [this](std::uint32_t bit) { ruleFlags |= bit; };
    const auto flagOff = [this](std::uint32_t bit) { ruleFlags &= ~bit; };
    switch (area) {
    case 0:
        startPoints = 30000;
        setPlacementAdjustments({ -30000, -30000, -30000, -30000 });
        setRedFives(1, 5);
        flagOn(kRuleFlagQuickGame);
        gameFlags |= kGameFlagDontInviteOffer;
        break;
    case 1:
    case 27:
        gameFlags |= kGameFlagNormalBattle;
        break;
    case 2:
        for (std::int32_t number = 2; number <= 8; ++number)
            setTileCount(tov::mj::getTile(Tile::kCharacters, number, false), 0);
        setPlacementAdjustments({ 5000, -30000, -50000 });
        flagOff(kRule10);
        setRedCount(tov::mj::getTile(Tile::kHonors, 4, false), 4);
        players = 3;
        gameFlags |= kGameFlagNormalBattle;
        break;
    case 3:
        setSecondCount(2);
        setRedFives(2, 5);
        gameFlags |= kGameFlagNormalBattle;
        break;
    case 4:
        ruleIntegerA() = 2;
        flagOn(kRule2);
        setRedFives(2, 5);
        gameFlags |= kGameFlagNormalBattle;
        break;
    case 5:
        flagOn(kRule2);
        flagOff(kRule4);
        setRedFives(2, 5);
        ruleIntegerC() = 2;
        ruleIntegerB() = 0;
        gameFlags |= kGameFlagNormalBattle;
        break;
    case 6:
        startPoints = 15000;
        setPlacementAdjustments({ 45000, -15000, -35000, -55000 });
        gameFlags |= kGameFlagNormalBattle;
        break;
    case 23:
    case 24:
    case 25:
    case 26:
        // Area 23 gives 4 tiles, 24 gives 7, 25 gives 10 and 26 gives 13.
        handTiles = 4 + 3 * static_cast<std::int32_t>(area - 23);
        startPoints = 30000;
        setPlacementAdjustments({ -30000, -30000, -30000, -30000 });
        gameFlags |= kGameFlagDontInviteOffer | kGameFlagDontMatchPlayer;
        flagOff(kRule8 | kRule10 | kRule20 | kRule40 | kRule100);
        flagOn(kRule2 | kRuleFlagQuickGame);
        setNeighbourWord(neighbourWord() & ~kRule100);
        setSecondCount(0);
        discardWait = 60;
        callWaitLeft = 60;
        callWaitOthers = 60;
        break;
    case 28:
        setAllowedTiles(tov::mj::Tiles(word::kManzuOnly));
        break;
    case 29:
        setAllowedTiles(tov::mj::Tiles(word::kTerminalsAndHonours));
        break;
    default:
        if (area >= 7 && area <= 22) {
            setPlacementAdjustments({ 20000, -20000, -40000, -60000 });
            flagOn(kRule1000);
            flagOff(kRule4);
            discardWait = 60;
            gameFlags |= kGameFlagDontInviteOffer;
            flagOn(kRule2);
        }
        break;
    }
}

const GameModeInfo& getGameModeInfo(std::uint32_t index)
{
    // The index is unsigned, so a negative number converted to it becomes large and also yields
    // row 0. The reference points into static storage and stays valid.
    return kGameModes[index < kGameModes.size() ? index : 0];
}

} // namespace kren::server
