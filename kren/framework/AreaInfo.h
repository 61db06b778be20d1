#pragma once

// The fixed table of the 30 play areas: the text ids of each area's name and
// second text, an optional built-in label and three flag bytes that the
// battle, result and home screens read.

#include <cstdint>
#include <string>

namespace zek::text {
class TextManager;
}

namespace kren::framework {

struct AreaInfo {
    std::uint32_t area; // 0 to 29, the row's index
    std::uint32_t nameTextId; // the area's name in the text table
    const char* label; // a short UTF-8 label, nullptr for none
    std::uint32_t secondTextId; // read through areaSecondText
    std::uint8_t flagA; // 1 for the areas played against computer players
    std::uint8_t flagB;
    std::uint8_t flagC; // read by the result screen
};

inline constexpr std::uint32_t kAreaCount = 30;
// Follows every area's second text.
inline constexpr std::uint32_t kAreaSecondTextSuffixId = 0x1220d674;

// The row of that area; area 0's row for 30 and above.
const AreaInfo& getAreaInfo(std::uint32_t area);
std::string areaName(const AreaInfo& info, zek::text::TextManager& texts);
// The second text directly followed by the text of kAreaSecondTextSuffixId.
std::string areaSecondText(const AreaInfo& info, zek::text::TextManager& texts);

} // namespace kren::framework
