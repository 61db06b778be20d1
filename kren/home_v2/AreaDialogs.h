#pragma once

// The dialog types and text ids of the area choice, by what they say. The
// dialog rows and texts live in content/system/dialog.json and text.json.
// Parameters are counted from 0 here; the dialog texts write parameter n as
// "{n+1}".

#include "kren/framework/AreaInfo.h"
#include "kren/resource/DialogTypes.h"

#include <cstdint>

namespace kren::home_v2::area_dialog {

// The area's description: {0} the text.
inline constexpr std::uint32_t areaInformation = 0x3dee33f6;
// The area has no alternative game mode: {0} the area's name.
inline constexpr std::uint32_t noModeSwitch = 0x2fcb6657;
// A wrong daily code, through the sight's text dialog: {0} message, {1} title.
inline constexpr std::uint32_t textDialog = 0x30851184;
// Too little money and stones for the area: {0} name, {1} required, {2} shortfall, {3} stones.
inline constexpr std::uint32_t assetsLacking = resource::dialog::assetsLacking;
// Too few stones for a fee paid in stones: {0} name, {1} fee, {2} shortfall.
inline constexpr std::uint32_t feeStonesLacking = resource::dialog::feeStonesLacking;
// Too little money for the fee, and too few stones to pay it with: {3} stones, {4} lacking stones.
inline constexpr std::uint32_t feeLackingWithStones = resource::dialog::feeLackingWithStones;
// Too little money for the fee, but the stones would pay it.
inline constexpr std::uint32_t feeLacking = resource::dialog::feeLacking;
// Too few stones for a private game: {0} stones needed, {1} missing.
inline constexpr std::uint32_t privateStonesLacking = 0x33d564cf;
// Too few stones for a desk game: {0} stones needed, {1} missing.
inline constexpr std::uint32_t deskStonesLacking = 0x5dce1349;

} // namespace kren::home_v2::area_dialog

namespace kren::home_v2::area_text {

// Joined with an area's description for the information dialog.
inline constexpr std::uint32_t descriptionSuffix = framework::kAreaSecondTextSuffixId;
// The daily-code entry's title and message.
inline constexpr std::uint32_t codeEntryTitle = 0x6f2498ab;
inline constexpr std::uint32_t codeEntryMessage = 0x51deb0b0;
// The wrong-code dialog's message and title.
inline constexpr std::uint32_t wrongCodeMessage = 0x030dfa13;
inline constexpr std::uint32_t wrongCodeTitle = 0x49f7638c;
// The desk entry's title and message.
inline constexpr std::uint32_t deskEntryTitle = 0x217dd424;
inline constexpr std::uint32_t deskEntryMessage = 0x761e504a;
// Both text entries take at most this many characters.
inline constexpr int entryLengthLimit = 32;

} // namespace kren::home_v2::area_text
