#pragma once

// The yaku table: 41 rows, each with its han for a closed hand, its han when
// some group is called (0: not counted) and its name. Rows 26-39 are the
// yakuman rows, whose values count yakuman instead of han. A rule
// configuration disables rows by bit (bit i = row i).

#include <cstdint>
#include <string_view>

namespace tov::mj {

enum class Yaku : int {
    Riichi = 0,
    DoubleRiichi = 1,
    Ippatsu = 2,
    AfterQuad = 3, // win on the replacement draw
    RobbingQuad = 4,
    LastTileDraw = 5,
    LastTileDiscard = 6,
    AllSimples = 7,
    Pinfu = 8,
    ClosedSelfDraw = 9,
    PureDoubleSequence = 10,
    SevenPairs = 11,
    OutsideHand = 12,
    PureOutsideHand = 13,
    AllTerminalsAndHonors = 14,
    AllTriplets = 15,
    ThreeConcealedTriplets = 16,
    ThreeQuads = 17,
    TwicePureDoubleSequence = 18,
    MixedTripleSequence = 19,
    TripleTriplets = 20,
    PureStraight = 21,
    ValueTile = 22,
    LittleThreeDragons = 23,
    HalfFlush = 24,
    FullFlush = 25,
    Yakuman = 26, // never credited; its name names the yakuman limit
    ThirteenOrphans = 27,
    BigThreeDragons = 28,
    AllTerminals = 29,
    FourConcealedTriplets = 30,
    FourQuads = 31,
    LittleFourWinds = 32,
    BigFourWinds = 33,
    AllHonors = 34,
    AllGreen = 35,
    NineGates = 36,
    DealerFirstDraw = 37,
    NonDealerFirstDraw = 38,
    FirstTurnRon = 39,
    PlainGroups = 40, // only sequences, triplets and one pair; off in the server's default rules
};

struct YakuRow {
    std::int32_t closedHan;
    std::int32_t openHan;
    std::string_view name;
};

inline constexpr int kYakuCount = 41;
inline constexpr int kFirstYakumanRow = 26;
inline constexpr int kLastYakumanRow = 39;

// The row of a yaku; `row` must be 0 to kYakuCount - 1.
const YakuRow& yakuRow(int row);
inline const YakuRow& yakuRow(Yaku yaku)
{
    return yakuRow(static_cast<int>(yaku));
}

inline constexpr bool isYakumanRow(int row)
{
    return row >= kFirstYakumanRow && row <= kLastYakumanRow;
}

} // namespace tov::mj
