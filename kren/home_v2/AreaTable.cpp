#include "kren/home_v2/AreaTable.h"

namespace kren::home_v2 {
namespace {

constexpr std::int32_t kUnlock = kMilestoneAchievement;

} // namespace

// The values that no other table fixes are ours:
// - the home level numbers each area's nodes by role: frame 0x6d0a0100 + n,
//   label 0x6d0a0200 + n, and for the event-only areas 4 and 5 (column 0 of
//   the game-mode table) the event badge 0x6d0a0300 + n and the comments
//   0x6d0a0400 + n (open) and 0x6d0a0500 + n (closed);
// - the button marks are achievements 2100 + n (a game finished in the
//   area) and 2200 + n (a first place there);
// - every area asks for its group's rank, but area 27 sits among the open
//   areas of group 0 and still asks for rank 3;
// - words 8 and 9 have no reader and stay 0; word 13, the button's label,
//   is the area's name text (column 1 of the area-info table);
// - the daily-code texts were drawn at random once and are kept; the
//   AREA_DAILY_CODES setting replaces them all.
const std::array<HomeArea, kHomeAreaCount> homeAreaTable = { {
    { 0, 0x50fc62cb, 0x6d0a0100, 0x6d0a0200, 0, 0, 0, 0, 0, 0, 2100, 2200, 0, 0x5f23b7d4, nullptr }, // 0
    { 0, 0x27fb525d, 0x6d0a0101, 0x6d0a0201, 0, 0, 0, kUnlock, 0, 0, 2101, 2201, 0, 0x20c54edd,
        nullptr }, // 1
    { 0, 0x3ef203e7, 0x6d0a0102, 0x6d0a0202, 0, 0, 0, kUnlock, 0, 0, 2102, 2202, 0, 0x40af85ea,
        nullptr }, // 2
    { 0, 0x49f53371, 0x6d0a0103, 0x6d0a0203, 0, 0, 0, kUnlock, 0, 0, 2103, 2203, 0, 0x0e5c196a,
        nullptr }, // 3
    { 0, 0x5791a6d2, 0x6d0a0104, 0x6d0a0204, 0x6d0a0304, 0x6d0a0404, 0x6d0a0504, kUnlock, 0, 0, 2104, 2204, 0,
        0x7ae79b2f, nullptr }, // 4
    { 0, 0x20969644, 0x6d0a0105, 0x6d0a0205, 0x6d0a0305, 0x6d0a0405, 0x6d0a0505, kUnlock, 0, 0, 2105, 2205, 0,
        0x117f0aa4, nullptr }, // 5
    { 0, 0x399fc7fe, 0x6d0a0106, 0x6d0a0206, 0, 0, 0, kUnlock, 0, 0, 2106, 2206, 0, 0x4dd8a59d,
        nullptr }, // 6
    { 1, 0x4e98f768, 0x6d0a0107, 0x6d0a0207, 0, 0, 0, 0, 0, 0, 2107, 2207, 1, 0x6eb78cf9,
        "p4/m*q/3pkm*x" }, // 7
    { 1, 0x5e27eaf9, 0x6d0a0108, 0x6d0a0208, 0, 0, 0, 0, 0, 0, 2108, 2208, 1, 0x77bedd43,
        "2.*o4xf7z76xw" }, // 8
    { 1, 0x2920da6f, 0x6d0a0109, 0x6d0a0209, 0, 0, 0, 0, 0, 0, 2109, 2209, 1, 0x00b9edd5,
        "y3zwq1c2%5o7l" }, // 9
    { 1, 0x6126093a, 0x6d0a010a, 0x6d0a020a, 0, 0, 0, 0, 0, 0, 2110, 2210, 1, 0x1edd7876,
        ":1um2/*s/+v+:" }, // 10
    { 1, 0x162139ac, 0x6d0a010b, 0x6d0a020b, 0, 0, 0, 0, 0, 0, 2111, 2211, 1, 0x69da48e0,
        "rl:p%bxxa9ymw" }, // 11
    { 1, 0x0f286816, 0x6d0a010c, 0x6d0a020c, 0, 0, 0, 0, 0, 0, 2112, 2212, 1, 0x70d3195a,
        "usk6g3!%r*98g" }, // 12
    { 1, 0x782f5880, 0x6d0a010d, 0x6d0a020d, 0, 0, 0, 0, 0, 0, 2113, 2213, 1, 0x07d429cc,
        "d7v4aci*lr4lt" }, // 13
    { 1, 0x664bcd23, 0x6d0a010e, 0x6d0a020e, 0, 0, 0, 0, 0, 0, 2114, 2214, 1, 0x176b345d,
        "*q0!a/g=i%a@j" }, // 14
    { 1, 0x114cfdb5, 0x6d0a010f, 0x6d0a020f, 0, 0, 0, 0, 0, 0, 2115, 2215, 1, 0x606c04cb,
        "w4.l30m9%3%%8" }, // 15
    { 1, 0x0845ac0f, 0x6d0a0110, 0x6d0a0210, 0, 0, 0, 0, 0, 0, 2116, 2216, 1, 0x00ab8d2e,
        "@.kn-8a~u-=d=" }, // 16
    { 1, 0x7f429c99, 0x6d0a0111, 0x6d0a0211, 0, 0, 0, 0, 0, 0, 2117, 2217, 1, 0x77acbdb8,
        "yg=0=lij_l_+3" }, // 17
    { 1, 0x6ffd8108, 0x6d0a0112, 0x6d0a0212, 0, 0, 0, 0, 0, 0, 2118, 2218, 1, 0x6ea5ec02,
        ".phn%1zuq@.!7" }, // 18
    { 1, 0x18fab19e, 0x6d0a0113, 0x6d0a0213, 0, 0, 0, 0, 0, 0, 2119, 2219, 1, 0x19a2dc94,
        "z@sw309:.75l9" }, // 19
    { 1, 0x4a0b5af9, 0x6d0a0114, 0x6d0a0214, 0, 0, 0, 0, 0, 0, 2120, 2220, 1, 0x07c64937,
        "3+u.+%@8hi!h7" }, // 20
    { 1, 0x3d0c6a6f, 0x6d0a0115, 0x6d0a0215, 0, 0, 0, 0, 0, 0, 2121, 2221, 1, 0x70c179a1,
        "p5w*76jq:i%r0" }, // 21
    { 1, 0x24053bd5, 0x6d0a0116, 0x6d0a0216, 0, 0, 0, 0, 0, 0, 2122, 2222, 1, 0x69c8281b,
        "y7*mk+mrb_/96" }, // 22
    { 2, 0x53020b43, 0x6d0a0117, 0x6d0a0217, 0, 0, 0, 0, 0, 0, 2123, 2223, 3, 0x334dd0b8, nullptr }, // 23
    { 2, 0x4d669ee0, 0x6d0a0118, 0x6d0a0218, 0, 0, 0, 0, 0, 0, 2124, 2224, 3, 0x2a448102, nullptr }, // 24
    { 2, 0x3a61ae76, 0x6d0a0119, 0x6d0a0219, 0, 0, 0, 0, 0, 0, 2125, 2225, 3, 0x2d3b25e0, nullptr }, // 25
    { 2, 0x2368ffcc, 0x6d0a011a, 0x6d0a021a, 0, 0, 0, 0, 0, 0, 2126, 2226, 3, 0x3432745a, nullptr }, // 26
    { 0, 0x546fcf5a, 0x6d0a011b, 0x6d0a021b, 0, 0, 0, 0, 0, 0, 2127, 2227, 3, 0x3a51b2fb, nullptr }, // 27
    { 3, 0x44d0d2cb, 0x6d0a011c, 0x6d0a021c, 0, 0, 0, 0, 0, 0, 2128, 2228, 4, 0x3a7623e2, nullptr }, // 28
    { 3, 0x33d7e25d, 0x6d0a011d, 0x6d0a021d, 0, 0, 0, 0, 0, 0, 2129, 2229, 4, 0x717a9e57, nullptr }, // 29
} };

const std::array<AreaGroup, kAreaGroupCount> areaGroupTable = { {
    { 0, 0x67059bf5, 0x50fc62cb, 0, 0x72125142 },
    { 1, 0x1002ab63, 0x4e98f768, 0x7f95551c, 0x051561d4 },
    { 3, 0x090bfad9, 0x53020b43, 0x669c04a6, 0x1c1c306e },
    { 4, 0x7e0cca4f, 0x44d0d2cb, 0x119b3430, 0x6b1b00f8 },
} };

std::optional<std::uint32_t> areaOfButton(std::uint32_t button)
{
    for (std::uint32_t area = 0; area < kHomeAreaCount; ++area) {
        if (homeAreaTable[area].button == button)
            return area;
    }
    return std::nullopt;
}

} // namespace kren::home_v2
