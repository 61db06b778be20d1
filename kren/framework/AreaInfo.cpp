/*
 * Holds the play areas as a compile-time table and looks rows up by area number. Callers fetch a
 * row with getAreaInfo and pass it to the text helpers, which resolve its ids through the given
 * TextManager, so the table itself stores ids rather than the displayed names.
 */
#include "kren/framework/AreaInfo.h"

#include "engine/text/TextManager.h"

#include <array>

namespace kren::framework {
namespace {

constexpr const char* kOneHand = "一局打ち";
constexpr const char* kThreePlayers = "三人打ち";
constexpr const char* kNoLimit = "青天井";
constexpr const char* kDoubleUp = "ダブルアップ";
constexpr const char* kComputer = "CPU対戦";
// Shared by rows 7 to 22, which differ only in their number and name id.
constexpr std::uint32_t kSharedSecondText = 0x380efad1;

// Rows must stay in area order, because the lookup indexes by position and never compares the area
// field. A missing row would still compile and leave a zeroed one at the end. Only row 0 has flagC
// 0.
constexpr std::array<AreaInfo, kAreaCount> kAreas = { {
    { 0, 0x5f23b7d4, kOneHand, 0x2c67e79d, 0, 0, 0 },
    { 1, 0x20c54edd, nullptr, 0x2f36f3b9, 0, 1, 1 },
    { 2, 0x40af85ea, kThreePlayers, 0x0a7fd316, 0, 1, 1 },
    { 3, 0x0e5c196a, nullptr, 0x4da47170, 0, 1, 1 },
    { 4, 0x7ae79b2f, kNoLimit, 0x391ff335, 0, 1, 1 },
    { 5, 0x117f0aa4, kDoubleUp, 0x623b5aed, 0, 1, 1 },
    { 6, 0x4dd8a59d, nullptr, 0x422b18f9, 0, 1, 1 },
    { 7, 0x6eb78cf9, nullptr, kSharedSecondText, 0, 0, 1 },
    { 8, 0x77bedd43, nullptr, kSharedSecondText, 0, 0, 1 },
    { 9, 0x00b9edd5, nullptr, kSharedSecondText, 0, 0, 1 },
    { 10, 0x1edd7876, nullptr, kSharedSecondText, 0, 0, 1 },
    { 11, 0x69da48e0, nullptr, kSharedSecondText, 0, 0, 1 },
    { 12, 0x70d3195a, nullptr, kSharedSecondText, 0, 0, 1 },
    { 13, 0x07d429cc, nullptr, kSharedSecondText, 0, 0, 1 },
    { 14, 0x176b345d, nullptr, kSharedSecondText, 0, 0, 1 },
    { 15, 0x606c04cb, nullptr, kSharedSecondText, 0, 0, 1 },
    { 16, 0x00ab8d2e, nullptr, kSharedSecondText, 0, 0, 1 },
    { 17, 0x77acbdb8, nullptr, kSharedSecondText, 0, 0, 1 },
    { 18, 0x6ea5ec02, nullptr, kSharedSecondText, 0, 0, 1 },
    { 19, 0x19a2dc94, nullptr, kSharedSecondText, 0, 0, 1 },
    { 20, 0x07c64937, nullptr, kSharedSecondText, 0, 0, 1 },
    { 21, 0x70c179a1, nullptr, kSharedSecondText, 0, 0, 1 },
    { 22, 0x69c8281b, nullptr, kSharedSecondText, 0, 0, 1 },
    { 23, 0x334dd0b8, kComputer, 0x094cc018, 1, 0, 1 },
    { 24, 0x2a448102, kComputer, 0x104591a2, 1, 0, 1 },
    { 25, 0x2d3b25e0, kComputer, 0x173a3540, 1, 0, 1 },
    { 26, 0x3432745a, kComputer, 0x0e3364fa, 1, 0, 1 },
    { 27, 0x3a51b2fb, nullptr, 0x0050a25b, 0, 1, 1 },
    { 28, 0x3a7623e2, nullptr, 0x5ecb5c7f, 0, 1, 1 },
    { 29, 0x717a9e57, nullptr, 0x42ca08db, 0, 1, 1 },
} };

} // namespace

const AreaInfo& getAreaInfo(std::uint32_t area)
{
    // The index is unsigned, so a negative number converted to it is huge and also gets row 0. The
    // reference points into static storage and stays valid.
    return area < kAreaCount ? kAreas[area] : kAreas[0];
}

std::string areaName(const AreaInfo& info, zek::text::TextManager& texts)
{
    return texts.getText(info.nameTextId);
}

std::string areaSecondText(const AreaInfo& info, zek::text::TextManager& texts)
{
    return texts.getText(info.secondTextId) + texts.getText(kAreaSecondTextSuffixId);
}

} // namespace kren::framework
