// Complete hands brought to their winning moment through the seat's real
// operations, scored with the table's point rule: fu x 2^(han + 4), capped at
// 8000 with the limit names above, no dealer multiple and no rounding. The
// published value beside a row is the usual non-dealer figure (rounded up to
// 100), which this rule gives before rounding.

#include "tov/mj/AgariResult.h"
#include "tov/mj/Config.h"

#include "../game/Table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace tov::mj;
using qvtest::Table;
using qvtest::tile;

namespace {

// Each case is written with designated initializers, so the fields have to stay in the order the
// cases use: moving one stops the table from compiling. A field left out takes its default here.
// The deal, the win and the name have no default text, so every case has to give them.
struct ScoringCase {
    const char* name;
    // Thirteen tiles leave the seat waiting for the win tile. Fourteen are dealt when the script
    // has to start with a discard or a closed quad, as in the many cases that hold a lone 3z and
    // play -3z.
    const char* deal; // dealt tiles, at most a hand and its draw
    // An empty script leaves the seat on its first turn, which by itself earns row 37, 38 or 39.
    // That is why an ordinary hand carries a spare tile and discards it first: the same tiles
    // score rows 7 and 8 after -3z, but only row 39 when the ron comes with nothing played.
    const char* script = ""; // see Table.h
    const char* win; // "ron 8s", "tsumo 8s", "rinshan 8s" (replacement draw), "chankan 8s"
    const char* winds = "1z2z"; // round wind, seat wind
    // Independent of the winds: a dealer case has to set this and also give 1z as its seat wind.
    // The flag decides between rows 37 and 38 on a first draw, while the winds decide what a wind
    // pair or triplet is worth.
    bool dealer = false;
    // These are the dora themselves, not the tiles that point to them: with 1p here, a pair of 1p
    // counts 2.
    const char* dora = ""; // dora and ura-dora tiles as announced
    // The default of -1 keeps the count away from 0, the value with which the cases earn row 5 on
    // a draw or row 6 on a ron.
    int wall = -1; // wall count at the win
    bool everyRow = false; // the plain rule set, which also counts row 40
    // Compared as an exact set, so a row too many fails as surely as a missing one. A yakuman case
    // lists yakuman rows only, because the first yakuman credited drops the ordinary ones.
    std::set<int> rows; // rows credited
    // Han from the rows alone, without dora. For a yakuman it is the number of yakuman counted, so
    // row 33 by itself gives 2.
    int han;
    int dora_ = 0; // dora counted
    // The fu after rounding up to a ten, so a raw 42 is written 50. Yakuman cases expect 0.
    int fu;
    std::string limit;
    // Follows from han plus dora and the fu: 2 han, 1 dora and 30 fu give 30 x 2^7 = 3840. A
    // yakuman is 32000 for each one counted, so three make 96000.
    int points;
};

// The seat's result after the scripted hand wins as the case says.
struct Played {
    // Stays false when the win text names no known way of winning, so such a case also fails the
    // check on wins.
    bool wins = false;
    AgariResult result;
};

// Builds a new table for every case, so no state passes from one case to the next. Seat 0 is the
// one that plays and wins.
Played play(const ScoringCase& c)
{
    Table table;
    // The table's usual rules leave row 40 out; a default Config counts it, which lifts the same
    // hand from 2 han and 1920 to 3 han and 3840. The rules go in before the round starts, so the
    // whole hand is played under them.
    if (c.everyRow) {
        table.game->setRules(std::make_shared<Config>());
    }
    auto seat = table.seat(0);
    table.game->setDealer(c.dealer ? 0 : 1);
    table.game->startRound();
    // Two characters per wind: 1z2z splits into round wind 1z and seat wind 2z. The text must hold
    // both, since the second substr throws when the string is shorter than two characters.
    const std::string winds = c.winds;
    seat->setRoundWind(tile(winds.substr(0, 2).c_str()));
    seat->setSeatWind(tile(winds.substr(2, 2).c_str()));
    for (const Tile* d : Tiles(c.dora)) {
        table.game->addDora(d);
    }
    seat->setHand(Tiles(c.deal));
    // The order of turns matters to the result: R3z as the last step leaves ippatsu standing, so
    // rows 0 and 2 count, while R4z +5z -5z lets a turn pass and only row 0 remains.
    qvtest::play(*table.game, *seat, c.script);

    // Set after the script and just before the win, so the winning tile is judged against exactly
    // this count, whatever the script's draws did to it.
    table.game->wall = c.wall;
    const std::string win = c.win;
    // For ron 8s the space is at index 3, so the way of winning is the first three characters and
    // the tile text starts at index 4. Exactly one space is expected between them.
    const std::string how = win.substr(0, win.find(' '));
    const Tile* winning = tile(win.substr(win.find(' ') + 1).c_str());
    Played played;
    if (how == "ron") {
        played.wins = seat->checkAgari(winning, false);
    } else if (how == "chankan") {
        // The second argument marks the tile as taken from another seat's quad; it is the only
        // difference from a plain ron and earns row 4.
        played.wins = seat->checkAgari(winning, true);
    } else if (how == "tsumo") {
        played.wins = seat->draw(winning, false);
    } else if (how == "rinshan") {
        // Here the second argument marks a replacement draw, which earns row 3. The script must
        // already have declared the quad.
        played.wins = seat->draw(winning, true);
    } else {
        ADD_FAILURE() << "unknown win " << win;
    }
    // Kept by value in Played, because the table is local and is gone once this returns.
    played.result = seat->result();
    return played;
}

// Turns the han table into row numbers, so that a failed comparison prints which rows were
// credited. A row worth 0, such as a closed-only yaku in an open hand, is left out.
std::set<int> creditedRows(const AgariResult& result)
{
    std::set<int> rows;
    for (int row = 0; row < kYakuCount; ++row) {
        if (result.hanTable[static_cast<std::size_t>(row)] > 0) {
            rows.insert(row);
        }
    }
    return rows;
}

// These strings must be defined above kCases: objects in one source file are initialised in order
// of definition, and the cases copy them while the array is being built.
const std::string kNone;
// The name goes with the cap: 4 han 40 fu is 40 x 2^8 = 10240, cut to 8000, while 4 han 30 fu is
// 7680 and gets no name.
const std::string kMangan = "満貫";
const std::string kHaneman = "跳満";
// Dora count towards the limits: 6 han from rows plus 2 dora reach this one at 16000.
const std::string kBaiman = "倍満";
const std::string kSanbaiman = "三倍満";
// Ordinary han that add up to 13, as 11 from rows and 2 dora do. It pays 32000 like a single
// yakuman but is not flagged as one.
const std::string kCounted = "数え役満";
const std::string kYakuman = "役満";

// Rows: 0 riichi, 2 ippatsu, 3 after a quad, 4 robbing a quad, 5/6 last tile
// drawn/discarded, 7 all simples, 8 pinfu, 9 closed self-draw, 10 one double
// sequence, 11 seven pairs, 13 pure outside, 14 terminals and honours, 15
// all triplets, 16 three concealed triplets, 18 two double sequences, 19
// mixed triple sequence, 21 straight, 22 value tile, 23 little dragons, 24
// half flush, 25 full flush; yakuman 27-39; 40 plain groups.
// clang-format off
const ScoringCase kCases[] = {
    // Closed hands.
    { .name = "pinfu and all simples by ron", // published 2 han 30 fu: 2000
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "ron 8s",
        .rows = { 7, 8 }, .han = 2, .fu = 30, .limit = kNone, .points = 1920 },
    { .name = "the dealer scores the same", // no dealer multiple
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "ron 8s", .winds = "1z1z",
        .dealer = true, .rows = { 7, 8 }, .han = 2, .fu = 30, .limit = kNone, .points = 1920 },
    { .name = "pinfu self-drawn is 20 fu", // published 3 han 20 fu: 700/1300
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "tsumo 8s",
        .rows = { 7, 8, 9 }, .han = 3, .fu = 20, .limit = kNone, .points = 2560 },
    { .name = "row 40 counts when the rules leave it on",
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "ron 8s", .everyRow = true,
        .rows = { 7, 8, 40 }, .han = 3, .fu = 30, .limit = kNone, .points = 3840 },
    { .name = "4 han 30 fu stays below mangan", // published 7700 (not rounded up to mangan here)
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z +4z R4z +5z -5z", .win = "ron 8s",
        .dora = "2m", .rows = { 0, 7, 8 }, .han = 3, .dora_ = 1, .fu = 30, .limit = kNone, .points = 7680 },
    { .name = "riichi, ippatsu, self-draw, pinfu and straight", // haneman 12000
        .deal = "1m2m3m4m5m6m7m8m9m1p1p4s5s4z", .script = "-4z +3z R3z", .win = "tsumo 3s",
        .rows = { 0, 2, 8, 9, 21 }, .han = 6, .fu = 20, .limit = kHaneman, .points = 12000 },
    { .name = "the same with the pair as ura-dora", // baiman 16000
        .deal = "1m2m3m4m5m6m7m8m9m1p1p4s5s4z", .script = "-4z +3z R3z", .win = "tsumo 3s", .dora = "1p",
        .rows = { 0, 2, 8, 9, 21 }, .han = 6, .dora_ = 2, .fu = 20, .limit = kBaiman, .points = 16000 },
    { .name = "seven pairs with riichi, self-drawn", // published 4 han 25 fu: 1600/3200
        .deal = "1m1m3p3p5s5s7s7s2z2z6z6z9m3z", .script = "-3z +4z R4z +5z -5z", .win = "tsumo 9m",
        .rows = { 0, 9, 11 }, .han = 4, .fu = 25, .limit = kNone, .points = 6400 },
    { .name = "two double sequences beat seven pairs", // mangan 8000
        .deal = "2m2m3m3m4m4m6p6p7p7p8p8p5s3z", .script = "-3z", .win = "ron 5s",
        .rows = { 7, 18 }, .han = 4, .fu = 40, .limit = kMangan, .points = 8000 },
    { .name = "pure outside, triple sequence and pinfu", // haneman 12000
        .deal = "1m2m3m1p2p3p1s2s3s9m9m7p8p3z", .script = "-3z", .win = "ron 9p",
        .rows = { 8, 13, 19 }, .han = 6, .fu = 30, .limit = kHaneman, .points = 12000 },
    { .name = "full flush reaches sanbaiman", // 24000
        .deal = "2m3m4m2m3m4m5m6m7m9m9m7m8m3z", .script = "-3z +4z R4z", .win = "tsumo 6m",
        .rows = { 0, 2, 8, 9, 10, 25 }, .han = 11, .fu = 20, .limit = kSanbaiman, .points = 24000 },
    { .name = "dora lift it to a counted yakuman", // 32000
        .deal = "2m3m4m2m3m4m5m6m7m9m9m7m8m3z", .script = "-3z +4z R4z", .win = "tsumo 6m", .dora = "2m",
        .rows = { 0, 2, 8, 9, 10, 25 }, .han = 11, .dora_ = 2, .fu = 20, .limit = kCounted, .points = 32000 },
    { .name = "a double-wind pair adds 4 fu", // 30 + 8 + 4 = 42: 50 fu (40 with 2 fu)
        .deal = "9m9m9m2p3p4p5s6s7s1z1z3m4m2z", .script = "-2z +3z R3z +5z -5z", .win = "ron 2m",
        .winds = "1z1z", .dealer = true, .rows = { 0 }, .han = 1, .fu = 50, .limit = kNone, .points = 1600 },
    { .name = "a closed quad makes 3 han 70 fu a mangan", // 8960 capped
        .deal = "9s9s9s9s4z4z4z2m3m4m6p7p3p3p", .script = "<9s9s9s9s> +3z -3z +1z R1z", .win = "ron 5p",
        .dora = "2m", .rows = { 0, 2 }, .han = 2, .dora_ = 1, .fu = 70, .limit = kMangan, .points = 8000 },
    { .name = "a triplet completed by ron is open", // 30 + 4 + 4 + 4 + 2: 50 fu
        .deal = "2m2m2m4p4p4p6s6s6s8s8s3m3m3z", .script = "-3z", .win = "ron 8s",
        .rows = { 7, 15, 16 }, .han = 5, .fu = 50, .limit = kMangan, .points = 8000 },
    { .name = "two dragon triplets and a dragon pair",
        .deal = "5z5z5z6z6z6z7z7z2m3m4m6p7p3z", .script = "-3z", .win = "ron 5p",
        .rows = { 22, 23 }, .han = 4, .fu = 50, .limit = kMangan, .points = 8000 },
    { .name = "terminals and honours, all triplets",
        .deal = "1m1m1m9p9p9p1z1z1z7z7z9s9s3z", .script = "-3z", .win = "ron 9s",
        .rows = { 14, 15, 16, 22 }, .han = 7, .fu = 60, .limit = kHaneman, .points = 12000 },

    // Red tiles and dora.
    { .name = "a red five is a dora by itself", // 3 han 30 fu: 3900
        .deal = "2m3m4m5M6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "ron 8s",
        .rows = { 7, 8 }, .han = 2, .dora_ = 1, .fu = 30, .limit = kNone, .points = 3840 },
    { .name = "and once more when the five is dora",
        .deal = "2m3m4m5M6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "ron 8s", .dora = "5m",
        .rows = { 7, 8 }, .han = 2, .dora_ = 2, .fu = 30, .limit = kNone, .points = 7680 },

    // Open hands.
    { .name = "open all simples by ron: 20 fu scores 30", // 1000
        .deal = "3m4m5p6p7p2s3s4s5m5m6s7s1z", .script = "(3m4m)2m -1z", .win = "ron 8s",
        .rows = { 7 }, .han = 1, .fu = 30, .limit = kNone, .points = 960 },
    { .name = "open all simples self-drawn: 22 fu scores 30",
        .deal = "3m4m5p6p7p2s3s4s5m5m6s7s1z", .script = "(3m4m)2m -1z", .win = "tsumo 8s",
        .rows = { 7 }, .han = 1, .fu = 30, .limit = kNone, .points = 960 },
    { .name = "open half flush, all triplets and a dragon", // 20 + 4 + 8 + 4 + 4 + 2: 50 fu
        .deal = "5z5z1m1m1m3m3m3m9m9m7z7z4z", .script = "(5z5z)5z -4z", .win = "ron 9m",
        .rows = { 15, 22, 24 }, .han = 5, .fu = 50, .limit = kMangan, .points = 8000 },

    // Last tile, quads.
    { .name = "last tile drawn", // 4 han 20 fu: 1300/2600
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "tsumo 8s", .wall = 0,
        .rows = { 5, 7, 8, 9 }, .han = 4, .fu = 20, .limit = kNone, .points = 5120 },
    { .name = "last tile discarded", // 3 han 30 fu: 3900
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "ron 8s", .wall = 0,
        .rows = { 6, 7, 8 }, .han = 3, .fu = 30, .limit = kNone, .points = 3840 },
    { .name = "robbing a quad", // 3 han 30 fu: 3900
        .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s3z", .script = "-3z", .win = "chankan 8s",
        .rows = { 4, 7, 8 }, .han = 3, .fu = 30, .limit = kNone, .points = 3840 },
    { .name = "no seven pairs beside closed quads", // 20 + 10 + 32 + 32 + 2 = 96: 100 fu
        .deal = "1m1m1m1m9p9p9p9p2p2p3p3p4p4p", .script = "<1m1m1m1m> +9s <9p9p9p9p> +5z -5z", .win = "ron 9s",
        .rows = { 10 }, .han = 1, .fu = 100, .limit = kNone, .points = 3200 },
    { .name = "win on the replacement draw", // 22 + 32: 60 fu
        .deal = "5z5z5z5z2m3m4m6p7p8p3s3s4s1z", .script = "-1z +5s <5z5z5z5z>", .win = "rinshan 6s",
        .rows = { 3, 9, 22 }, .han = 3, .fu = 60, .limit = kNone, .points = 7680 },

    // Yakuman.
    { .name = "thirteen orphans by the dealer on the first draw",
        .deal = "1m9m1p9p1s9s1z2z3z4z5z6z7z", .win = "tsumo 1m", .winds = "1z1z", .dealer = true,
        .rows = { 27, 37 }, .han = 2, .fu = 0, .limit = kYakuman, .points = 64000 },
    { .name = "thirteen orphans by ron",
        .deal = "1m9m1p9p1s9s1z2z3z4z5z6z1m5p", .script = "-5p", .win = "ron 7z",
        .rows = { 27 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "dealer's first draw", .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s", .win = "tsumo 8s",
        .winds = "1z1z", .dealer = true,
        .rows = { 37 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "non-dealer's first draw", .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s", .win = "tsumo 8s",
        .rows = { 38 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "ron on the first turn is a yakuman", .deal = "2m3m4m5m6m7m2p3p4p5p5p6s7s", .win = "ron 8s",
        .rows = { 39 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "big four winds count two",
        .deal = "1z1z1z2z2z2z3z3z3z4z4z2m2m5p", .script = "-5p", .win = "ron 4z",
        .rows = { 33 }, .han = 2, .fu = 0, .limit = kYakuman, .points = 64000 },
    { .name = "little four winds", .deal = "1z1z1z2z2z2z3z3z3z4z4z2m3m5p", .script = "-5p", .win = "ron 4m",
        .rows = { 32 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "three yakuman stack",
        .deal = "5z5z5z6z6z6z7z7z7z1z1z1z2z3z", .script = "-3z", .win = "tsumo 2z",
        .rows = { 28, 30, 34 }, .han = 3, .fu = 0, .limit = kYakuman, .points = 96000 },
    { .name = "four concealed triplets self-drawn",
        .deal = "2m2m2m4p4p4p6s6s6s8s8s3m3m3z", .script = "-3z", .win = "tsumo 8s",
        .rows = { 30 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "four closed quads on a single wait",
        .deal = "1m1m1m1m2p2p2p2p3s3s3s3s5z6z",
        .script = "<1m1m1m1m> +4z <2p2p2p2p> +4z <3s3s3s3s> +4z +4z <4z4z4z4z> -6z", .win = "ron 5z",
        .rows = { 30, 31 }, .han = 2, .fu = 0, .limit = kYakuman, .points = 64000 },
    { .name = "only terminals", .deal = "1m1m1m9m9m9m1p1p1p9s9s9p9p3z", .script = "-3z", .win = "ron 9s",
        .rows = { 29 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "only green tiles", .deal = "2s3s4s2s3s4s6s6s6s8s8s6z6z3z", .script = "-3z", .win = "ron 8s",
        .rows = { 35 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
    { .name = "nine gates", .deal = "1m1m1m2m3m4m5m6m7m8m9m9m9m3z", .script = "-3z", .win = "ron 5m",
        .rows = { 36 }, .han = 1, .fu = 0, .limit = kYakuman, .points = 32000 },
};
// clang-format on

void PrintTo(const ScoringCase& c, std::ostream* os)
{
    *os << c.name;
}

class Scoring : public testing::TestWithParam<ScoringCase> { };

// Uses EXPECT throughout, so one run shows every value that differs in a case, which helps to tell
// a wrong row from wrong fu.
TEST_P(Scoring, ScoresAsTheTableSays)
{
    const ScoringCase& c = GetParam();
    const Played played = play(c);
    EXPECT_TRUE(played.wins);
    EXPECT_EQ(creditedRows(played.result), c.rows);
    EXPECT_EQ(played.result.han, c.han);
    EXPECT_EQ(played.result.dora, c.dora_);
    EXPECT_EQ(played.result.fu, c.fu);
    EXPECT_EQ(played.result.limitName, c.limit);
    // Points are a big number type, so both sides are compared as decimal text.
    EXPECT_EQ(played.result.points.toString(), std::to_string(c.points));
    // A counted yakuman has to answer false here although it scores 32000, since only the yakuman
    // rows set the flag.
    EXPECT_EQ(played.result.isYakuman(), c.limit == kYakuman);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and each must be
// unique. Other characters become underscores, so two case names that differ only in punctuation
// would collide.
std::string caseName(const testing::TestParamInfo<ScoringCase>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        // The cast is needed because isalnum is undefined for a negative char.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(PublishedExamples, Scoring, testing::ValuesIn(kCases), caseName);

} // namespace
