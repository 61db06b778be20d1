// The rule preset of every area and the game-mode table.

#include "kren/server/Config.h"

#include "tov/mj/Tile.h"

#include <gtest/gtest.h>

namespace {

using kren::server::Config;
using tov::Bignum;
using tov::mj::getTile;
using tov::mj::parseTile;
using tov::mj::Tile;

// Turns the numbers into decimal text, so they can be compared with the literals of the table and
// a mismatch prints readably.
std::vector<std::string> texts(const std::vector<Bignum>& values)
{
    std::vector<std::string> out;
    for (const Bignum& value : values)
        out.push_back(value.toString());
    return out;
}

// Callers use the result without a null check, so the text must name an existing tile.
const Tile* tile(const char* text)
{
    return parseTile(text);
}

// Area 30 lies past the last preset, so no rule is changed, yet the requested number is still kept
// in preset. Placement and further values are compared with a plain library Config, the rest with
// literals.
TEST(Config, DefaultsAboveTheLastArea)
{
    const auto config = Config::create(30);
    const tov::server::Config library;
    EXPECT_EQ(config->preset, 30u);
    EXPECT_EQ(config->totalTiles(), 136);
    EXPECT_EQ(config->players, 4);
    EXPECT_EQ(config->handTiles, 13);
    EXPECT_EQ(config->ruleFlags, 0x17cu);
    EXPECT_EQ(config->neighbourWord(), 256u);
    EXPECT_EQ(config->secondCount, 1);
    EXPECT_EQ(config->startPoints.toString(), "25000");
    EXPECT_EQ(texts(config->placementAdjustments), texts(library.placementAdjustments));
    EXPECT_EQ(config->furtherValues, library.furtherValues);
    EXPECT_EQ(config->discardWait, 10);
    EXPECT_EQ(config->amount.toString(), "100");
    EXPECT_EQ(config->reserved, 0);
    EXPECT_EQ(config->gameFlags, 0u);
}

// What each area changes against the defaults, one row per preset group.
struct Row {
    std::uint32_t area;
    std::uint32_t ruleFlags;
    std::uint32_t gameFlags;
    int players;
    int handTiles;
    const char* startPoints;
    // One entry per player: three for area 2, four elsewhere.
    std::vector<std::string> placement;
    // Compared with the config's furtherValues.
    std::array<std::int32_t, 4> integers;
    // Compared with the config's secondCount.
    int variant;
    // In the order discardWait, callWaitLeft, callWaitOthers, tenpaiWait, readyWait.
    std::array<std::int64_t, 5> waits;
    int redFives; // red copies of each number-suit five
    std::uint32_t neighbour;
};

const std::vector<std::string> kDefaultPlacement = { "10000", "-20000", "-40000", "-50000" };
// The same amount for every place; used by area 0 and by areas 23 to 26.
const std::vector<std::string> kFlat = { "-30000", "-30000", "-30000", "-30000" };
const std::array<std::int32_t, 4> kInts = { 0, 100, 1, 100 };
const std::array<std::int64_t, 5> kWaits = { 10, 10, 10, 10, 10 };

TEST(Config, PresetOfEveryArea)
{
    // Flags are written as changes to the default 0x17c: "|" sets a bit and "& ~" clears one. Area
    // 5, for instance, goes from 0x17c to 0x17e by setting 2 and to 0x17a by clearing 4. Areas 28
    // and 29 are missing here because their walls are checked in a test of their own.
    std::vector<Row> rows = {
        { 0, 0x17c | 0x80, 4, 4, 13, "30000", kFlat, kInts, 1, kWaits, 1, 256 },
        { 1, 0x17c, 0x10, 4, 13, "25000", kDefaultPlacement, kInts, 1, kWaits, 0, 256 },
        { 2, 0x17c & ~0x10u, 0x10, 3, 13, "25000", { "5000", "-30000", "-50000" }, kInts, 1, kWaits, 0, 256 },
        { 3, 0x17c, 0x10, 4, 13, "25000", kDefaultPlacement, kInts, 2, kWaits, 2, 256 },
        { 4, 0x17c | 2, 0x10, 4, 13, "25000", kDefaultPlacement, { 2, 100, 1, 100 }, 1, kWaits, 2, 256 },
        { 5, (0x17c | 2) & ~4u, 0x10, 4, 13, "25000", kDefaultPlacement, { 0, 0, 2, 100 }, 1, kWaits, 2,
            256 },
        { 6, 0x17c, 0x10, 4, 13, "15000", { "45000", "-15000", "-35000", "-55000" }, kInts, 1, kWaits, 0,
            256 },
        { 27, 0x17c, 0x10, 4, 13, "25000", kDefaultPlacement, kInts, 1, kWaits, 0, 256 },
    };
    // These sixteen areas share one preset, with flags 0x117a; of the waits only the first differs
    // from the default.
    for (std::uint32_t area = 7; area <= 22; ++area)
        rows.push_back({ area, (0x17c | 0x1000 | 2) & ~4u, 4, 4, 13, "25000",
            { "20000", "-20000", "-40000", "-60000" }, kInts, 1, { 60, 10, 10, 10, 10 }, 0, 256 });
    // Clearing the five bits leaves 4 of 0x17c, and adding 2 and 0x80 gives 0x86. The hand grows
    // by three tiles per area: 4, 7, 10 and 13 for areas 23 to 26.
    for (std::uint32_t area = 23; area <= 26; ++area)
        rows.push_back({ area, (0x17c & ~(0x8u | 0x10 | 0x20 | 0x40 | 0x100)) | 2 | 0x80, 6, 4,
            4 + 3 * static_cast<int>(area - 23), "30000", kFlat, kInts, 0, { 60, 60, 60, 10, 10 }, 0, 0 });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.area);
        const auto config = Config::create(row.area);
        EXPECT_EQ(config->preset, row.area);
        EXPECT_EQ(config->ruleFlags, row.ruleFlags);
        EXPECT_EQ(config->gameFlags, row.gameFlags);
        EXPECT_EQ(config->players, row.players);
        EXPECT_EQ(config->handTiles, row.handTiles);
        EXPECT_EQ(config->startPoints.toString(), row.startPoints);
        EXPECT_EQ(texts(config->placementAdjustments), row.placement);
        EXPECT_EQ(config->furtherValues, row.integers);
        EXPECT_EQ(config->secondCount, row.variant);
        EXPECT_EQ((std::array<std::int64_t, 5> { config->discardWait, config->callWaitLeft,
                      config->callWaitOthers, config->tenpaiWait, config->readyWait }),
            row.waits);
        EXPECT_EQ(config->neighbourWord(), row.neighbour);
        EXPECT_EQ(config->amount.toString(), "100");
        // Area 2 has no 5m at all (see below).
        for (const char* five : { "5p", "5s", row.area == 2 ? "5p" : "5m" }) {
            // Red fives replace plain ones rather than being added, so both counts together stay
            // at four: two red copies leave two plain ones.
            EXPECT_EQ(config->tileCount(tile(five)->red()), row.redFives) << five;
            EXPECT_EQ(config->tileCount(tile(five)), 4 - row.redFives) << five;
        }
        // Area 2 plays with a smaller wall, whose size the next test checks.
        if (row.area != 2) {
            EXPECT_EQ(config->totalTiles(), 136);
        }
    }
}

// Dropping 2m to 8m removes seven kinds of four tiles: 136 - 28 = 108. The four north tiles stay
// in the wall but all move from the plain to the red count, so they do not change the total.
TEST(Config, ThreePlayersDropTheMiddleManzuAndRedden4z)
{
    const auto config = Config::create(2);
    EXPECT_EQ(config->totalTiles(), 108);
    for (int number = 2; number <= 8; ++number)
        EXPECT_EQ(config->tileCount(getTile(Tile::kCharacters, number, false)), 0) << number;
    EXPECT_EQ(config->tileCount(tile("1m")), 4);
    EXPECT_EQ(config->tileCount(tile("9m")), 4);
    const Tile* north = getTile(Tile::kHonors, 4, false);
    EXPECT_EQ(config->tileCount(north), 0);
    EXPECT_EQ(config->tileCount(north->red()), 4);
}

TEST(Config, AllowedTilesKeepTheWallSize)
{
    const auto manzu = Config::create(28);
    EXPECT_EQ(manzu->totalTiles(), 136);
    // The wall is spread evenly over the nine kinds and the remainder goes to the first: 136 = 9 *
    // 15 + 1, hence 16 for 1m and 15 for the others.
    EXPECT_EQ(manzu->tileCount(tile("1m")), 16);
    for (const char* kind : { "2m", "5m", "9m" })
        EXPECT_EQ(manzu->tileCount(tile(kind)), 15) << kind;
    EXPECT_EQ(manzu->tileCount(tile("1p")), 0);
    EXPECT_EQ(manzu->tileCount(tile("7z")), 0);

    const auto orphans = Config::create(29);
    // Thirteen kinds share the 136 tiles: ten each makes 130, and the remaining six go to the six
    // terminals, so 6 * 11 + 7 * 10 = 136.
    EXPECT_EQ(orphans->totalTiles(), 136);
    for (const char* kind : { "1m", "9m", "1p", "9p", "1s", "9s" })
        EXPECT_EQ(orphans->tileCount(tile(kind)), 11) << kind;
    for (const char* kind : { "1z", "4z", "7z" })
        EXPECT_EQ(orphans->tileCount(tile(kind)), 10) << kind;
    EXPECT_EQ(orphans->tileCount(tile("5m")), 0);

    // An empty list keeps the tiles rather than leaving no wall.
    Config config;
    config.setAllowedTiles(tov::mj::Tiles(""));
    EXPECT_EQ(config.totalTiles(), 136);
}

TEST(Config, GameModeTable)
{
    using kren::server::GameModeInfo;
    using kren::server::getGameModeInfo;
    EXPECT_EQ(getGameModeInfo(0), (GameModeInfo { 0, 500, 0, 0, 0, 1 }));
    EXPECT_EQ(getGameModeInfo(5), (GameModeInfo { 1, 50000, 2, 1, 1000000, 5 }));
    EXPECT_EQ(getGameModeInfo(3), (GameModeInfo { 0, 10000, 20000, 0, 200000, 4 }));
    EXPECT_EQ(getGameModeInfo(6), (GameModeInfo { 0, 30000, 1, 1, 0, 5 }));
    for (std::uint32_t row = 7; row <= 22; ++row)
        EXPECT_EQ(getGameModeInfo(row), (GameModeInfo { 0, 1000, 0, 0, 0, 0 })) << row;
    for (std::uint32_t row = 23; row <= 26; ++row)
        EXPECT_EQ(getGameModeInfo(row), (GameModeInfo { 0, 0, 0, 0, 0, 0 })) << row;
    EXPECT_EQ(getGameModeInfo(27), (GameModeInfo { 0, 500, 10000, 0, 0, 2 }));
    EXPECT_EQ(getGameModeInfo(29), (GameModeInfo { 0, 1000, 10000, 1, 0, 0 }));
    // Rows past the end of the table fall back to row 0, checked just above the last row and at
    // the largest 32-bit value.
    EXPECT_EQ(getGameModeInfo(30), getGameModeInfo(0));
    EXPECT_EQ(getGameModeInfo(0xFFFFFFFFu), getGameModeInfo(0));
}

} // namespace
