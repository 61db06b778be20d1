// The machine's 32-bit address space. Address cells never hold host pointers: each sequencer
// sees three disjoint regions, and every access is checked against them, so a script can only
// reach its own image (read-only), its global area and its stack memory.
#pragma once

#include <cstdint>

namespace zek::vm::address {

// No region starts at 0, so "none" (a missing frame or locals area) is never a valid address.
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kImageBase = 0x1000'0000u;   // image bytes, read-only
inline constexpr std::uint32_t kGlobalsBase = 0x2000'0000u; // the sequencer's global area
inline constexpr std::uint32_t kStackBase = 0x3000'0000u;   // the sequencer's stack memory

} // namespace zek::vm::address
