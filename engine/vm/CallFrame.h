// Layout of a call frame record: 20 bytes in the stack memory, written by a call and read back
// by the interpreter. Scripts can overwrite it, so every link read from it is checked.
#pragma once

#include <cstdint>

namespace zek::vm::frame {

inline constexpr std::uint32_t kFunction = 0;      // address of the function record (image)
inline constexpr std::uint32_t kLocalsBase = 4;    // address of local cell 0, or none
inline constexpr std::uint32_t kSavedTop = 8;      // caller's top with the arguments taken off
inline constexpr std::uint32_t kPreviousFrame = 12; // the caller's frame, or none
inline constexpr std::uint32_t kCursor = 16;       // address of the next code word
inline constexpr std::uint32_t kSize = 20;

} // namespace zek::vm::frame
